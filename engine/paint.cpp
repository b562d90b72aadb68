// The painter's out-of-line parts: polygons and polylines, the canvas's conversion to
// sprite pixels, and the runner that paints many pictures at once.
#include "engine/paint.hpp"

#include <future>

#include "engine/res.hpp"
#include "engine/tasks.hpp"

namespace eng::paint {

// Shapes are measured here as distances from a point, a canvas paints through such distances into
// premultiplied floats, and pixels() turns the floats into packed words with straight alpha.
// PaintSprites runs each job as a task on its own canvas, then makes the sprites on the calling
// thread. RegisterDeferred paints nothing itself: it leaves closures that repeat the draw, overlay
// and pixels steps when they are run.
float sdPolygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = dot(p - v[0], p - v[0]);
    float s = 1;
    // j trails i by one and starts at the last vertex, so the closing edge is measured too. The
    // list must not be empty.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        Vec2 e = v[j] - v[i], w = p - v[i];
        Vec2 b = w - e * clamp01(dot(w, e) / dot(e, e));
        d = std::min(d, dot(b, b));
        // Even-odd test: the sign flips for each edge that crosses p's height to the right of p,
        // whichever way the edge runs. The half-open comparison counts a vertex exactly at that
        // height once.
        bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

std::vector<Vec2> starPoints(Vec2 c, float outer, float inner, int n, float rotDeg) {
    std::vector<Vec2> v;
    for (int i = 0; i < 2 * n; ++i) {
        // Corners are 180/n degrees apart: for n = 5 they lie at 0, 36, 72 and so on, even ones on
        // the outer radius.
        float a = (rotDeg + i * 180.f / n) * kPi / 180.f;
        float r = (i % 2 == 0) ? outer : inner;
        v.push_back({c.x + std::cos(a) * r, c.y + std::sin(a) * r});
    }
    return v;
}

float sdPolyline(Vec2 p, const std::vector<Vec2>& pts) {
    // Fewer than two points leave this huge distance, so nothing gets painted. The result is never
    // negative: a stroke needs half its width subtracted.
    float d = 1e9f;
    for (size_t i = 1; i < pts.size(); ++i) d = std::min(d, sdSegment(p, pts[i - 1], pts[i]));
    return d;
}

std::vector<std::uint32_t> Canvas::pixels(float dither) const {
    size_t n = px.size();
    std::vector<Color> c(n);
    std::vector<std::uint8_t> known(n, 0);
    // Fainter pixels are left out because dividing by a tiny alpha gives unreliable colour; theirs
    // rounds to 0 in the output anyway (255/1024 is about 0.25).
    for (size_t i = 0; i < n; ++i)
        if (px[i].a > 1.f / 1024) {
            c[i] = {px[i].r / px[i].a, px[i].g / px[i].a, px[i].b / px[i].a, px[i].a};
            known[i] = 1;
        }
    // Each pass spreads colour one pixel further, up to four. Marking new pixels in a separate
    // copy keeps them from being sources within the same pass, so scan order does not matter.
    for (int pass = 0; pass < 4; ++pass) {
        std::vector<std::uint8_t> next = known;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                size_t i = static_cast<size_t>(y * w + x);
                if (known[i]) continue;
                float r = 0, g = 0, b = 0;
                int k = 0;
                const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
                for (int d = 0; d < 4; ++d) {
                    int nx = x + dx[d], ny = y + dy[d];
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    size_t j = static_cast<size_t>(ny * w + nx);
                    if (!known[j]) continue;
                    r += c[j].r;
                    g += c[j].g;
                    b += c[j].b;
                    ++k;
                }
                if (k) {
                    c[i] = {r / k, g / k, b / k, 0};
                    next[i] = 1;
                }
            }
        known.swap(next);
    }
    std::vector<std::uint32_t> out(n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = static_cast<size_t>(y * w + x);
            // One offset serves all three colour channels, so dither shifts brightness rather than
            // hue. At dither 1 it is at most half of one 8-bit step; alpha gets none.
            float nz = dither > 0 ? (hash(x, y, 99) - 0.5f) * dither / 255.f : 0;
            auto q = [&](float v) { return static_cast<std::uint32_t>(std::lround(clamp01(v + nz) * 255)); };
            std::uint32_t a = static_cast<std::uint32_t>(std::lround(clamp01(px[i].a) * 255));
            out[i] = (a << 24) | (q(c[i].r) << 16) | (q(c[i].g) << 8) | q(c[i].b);
        }
    return out;
}

std::vector<std::pair<std::string, SpritePtr>> PaintSprites(const std::vector<Job>& jobs) {
    // Each job gives its picture, then the ones painted over it, in that order.
    std::vector<std::future<std::vector<std::vector<std::uint32_t>>>> done;
    // The tasks hold references into jobs, which must therefore outlive them.
    for (const Job& j : jobs)
        done.push_back(tasks::Start([&j] {
            Canvas cv(j.w, j.h);
            j.draw(cv);
            std::vector<std::vector<std::uint32_t>> pics{cv.pixels(j.dither)};
            for (const auto& [path, paint] : j.over) {
                // Each overlay starts from the untouched base, so overlays never build on one
                // another.
                Canvas copy = cv;
                paint(copy);
                pics.push_back(copy.pixels(j.dither));
            }
            return pics;
        }));
    std::vector<std::pair<std::string, SpritePtr>> out;
    auto add = [&out](const std::string& path, int w, int h, std::vector<std::uint32_t> px) {
        // Without a slash, rfind gives npos and adding 1 wraps to 0, which keeps the whole path as
        // the name.
        out.emplace_back(path, res::MakeSprite(path.substr(path.rfind('/') + 1), w, h, std::move(px)));
    };
    for (size_t i = 0; i < jobs.size(); ++i) {
        auto pics = done[i].get();
        add(jobs[i].path, jobs[i].w, jobs[i].h, std::move(pics[0]));
        for (size_t k = 0; k < jobs[i].over.size(); ++k)
            add(jobs[i].over[k].first, jobs[i].w, jobs[i].h, std::move(pics[k + 1]));
    }
    return out;
}

void RegisterDeferred(const std::vector<Job>& jobs) {
    for (const Job& j : jobs) {
        // The closures can run after the caller's list is gone, so they share ownership of this
        // copy.
        auto job = std::make_shared<const Job>(j);
        if (!res::PeekSprite(j.path))
            res::RegisterDeferredSprite(j.path, j.w, j.h, [job] {
                Canvas cv(job->w, job->h);
                job->draw(cv);
                return cv.pixels(job->dither);
            });
        for (size_t k = 0; k < j.over.size(); ++k)
            if (!res::PeekSprite(j.over[k].first))
                res::RegisterDeferredSprite(j.over[k].first, j.w, j.h, [job, k] {
                    // An overlay may be loaded without its base, so it paints the base again
                    // first.
                    Canvas cv(job->w, job->h);
                    job->draw(cv);
                    job->over[k].second(cv);
                    return cv.pixels(job->dither);
                });
    }
}

}  // namespace eng::paint
