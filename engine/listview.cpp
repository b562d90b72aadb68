/*
 * Keeps the scroll offset of a list and places row objects for the rows that fit the view.
 * SetCount turns the row heights into running tops, and layout() searches these for the rows on
 * view, pools the objects of the others and fills the rows that come in. Drag and wheel both move
 * the offset through ScrollTo and then snap it to a row. SetCount uses the height and fill
 * functions at once, so they must be set before it.
 */
#include "engine/listview.hpp"

#include <algorithm>

namespace eng {

Object* ListView::content() {
    if (!content_) content_ = Scene::current().Create("Content", gameObject());
    return content_;
}

void ListView::SetCount(int count, Template tmpl, const void* templateKey) {
    // Only the key is compared, never the template itself: a different template under the same key
    // keeps the old row objects in use.
    if (templateKey != templateKey_) {
        // Row objects of another template cannot be reused.
        for (auto& r : rows_)
            if (r.object) Scene::current().Destroy(r.object);
        for (auto& p : pool_)
            if (p) Scene::current().Destroy(p);
        rows_.clear();
        pool_.clear();
        templateKey_ = templateKey;
    }
    template_ = std::move(tmpl);
    count_ = std::max(count, 0);
    // Heights 100, 50 and 80 give tops 0, 100, 150 and 230. Each height counts as at least 1, so
    // the tops keep rising, as the binary searches need.
    top_.assign(static_cast<size_t>(count_) + 1, 0.f);
    for (int i = 0; i < count_; ++i)
        top_[static_cast<size_t>(i) + 1] = top_[static_cast<size_t>(i)] + (height_ ? std::max(height_(i), 1.f) : 100.f);
    // Pooling every row makes layout() treat them all as new and fill them again. This call sets
    // returned_, so it is cleared right after.
    ReturnAll();
    returned_ = false;
    scroll_ = std::clamp(scroll_, 0.f, maxScroll());
    layout();
}

void ListView::ReturnAll() {
    for (auto& r : rows_)
        if (r.object) {
            r.object->SetActive(false);
            pool_.push_back(r.object);
        }
    rows_.clear();
    returned_ = true;
}

float ListView::maxScroll() const {
    float total = top_.empty() ? 0.f : top_.back();
    return std::max(0.f, total - object().size().y);
}

void ListView::ScrollTo(float offset) {
    float s = std::clamp(offset, 0.f, maxScroll());
    if (s == scroll_) return;
    scroll_ = s;
    if (!returned_) layout();
}

void ListView::OnBeginDrag(PointerEventData& d) {
    dragStartScroll_ = scroll_;
    dragStartY_ = d.position.y;
}

void ListView::OnDrag(PointerEventData& d) {
    // Canvas y grows downwards: dragging up brings later rows on view.
    ScrollTo(dragStartScroll_ + (dragStartY_ - d.position.y));
}

void ListView::OnEndDrag(PointerEventData&) {
    if (count_ == 0) return;
    // Finds the first top at or past the offset. With tops 0, 100 and 150 and offset 60, the
    // neighbours are 0 and 100, and 100 wins as the nearer; a tie also goes to the later row.
    auto it = std::lower_bound(top_.begin(), top_.end() - 1, scroll_);
    float after = *it;
    float before = it == top_.begin() ? after : *(it - 1);
    ScrollTo(scroll_ - before < after - scroll_ ? before : after);
}

void ListView::OnScroll(PointerEventData& d) {
    if (count_ == 0 || d.scrollDelta == 0) return;
    const float step = top_.size() > 1 ? top_[1] - top_[0] : 100.f;
    ScrollTo(scroll_ - d.scrollDelta * step);
    PointerEventData end = d;
    OnEndDrag(end);
}

void ListView::layout() {
    const float viewH = object().size().y;
    // The rows wholly inside the view.
    auto first = static_cast<int>(std::lower_bound(top_.begin(), top_.end() - 1, scroll_) - top_.begin());
    // `last` is one past the final row that fits; the 0.01 absorbs float rounding. With rows of
    // 100, a view of 200 and offset 50, only row 1 fits.
    int last = first;
    while (last < count_ && top_[static_cast<size_t>(last) + 1] <= scroll_ + viewH + 0.01f) ++last;
    // Rows that left the view go back to the pool first, so the ones coming take them.
    std::vector<Row> kept;
    for (auto& r : rows_) {
        if (!r.object) continue;
        if (r.index >= first && r.index < last) kept.push_back(r);
        else {
            r.object->SetActive(false);
            pool_.push_back(r.object);
        }
    }
    rows_.clear();
    for (int i = first; i < last; ++i) {
        auto it = std::find_if(kept.begin(), kept.end(), [i](const Row& r) { return r.index == i; });
        Object* o = nullptr;
        bool fresh = it == kept.end();
        if (!fresh) {
            o = it->object;
        } else {
            while (!pool_.empty() && !o) {  // a pooled row may have gone with its scene
                o = pool_.back();
                pool_.pop_back();
            }
            if (!o && template_) o = template_(content());
        }
        if (!o) break;
        const float top = top_[static_cast<size_t>(i)] - scroll_;
        const float h = top_[static_cast<size_t>(i) + 1] - top_[static_cast<size_t>(i)];
        // Places the row by its centre, y up from the middle of the view: in a view of 600, a row
        // of 100 at the top sits at 300 - 0 - 50 = 250.
        o->setLocalPosition({0, viewH / 2 - top - h / 2});
        o->SetActive(true);
        if (fresh && fill_) fill_(i, o);
        rows_.push_back({i, o});
    }
    Scene::current().markDirty();
}

}  // namespace eng
