// PNG writing for the browser build (see engine/web/shim/SDL2/SDL_image.h): 8-bit RGBA,
// the image data in stored (uncompressed) deflate blocks, checked by CRC-32 and Adler-32.
#include <SDL2/SDL.h>

#include <cstdint>
#include <string>

#include "engine/web/shim/SDL2/SDL_image.h"

namespace {
// Table-driven CRC-32, with the table filled on the first call. The complement on entry undoes the
// one on exit, so passing an earlier result as `c` continues that sum over more bytes.
std::uint32_t crc32(const unsigned char* p, std::size_t n, std::uint32_t c = 0) {
    static std::uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t v = i;
            for (int k = 0; k < 8; ++k) v = (v & 1) ? 0xEDB88320u ^ (v >> 1) : v >> 1;
            table[i] = v;
        }
        ready = true;
    }
    c = ~c;
    for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}
// Highest byte first, as PNG wants its numbers: 258 becomes 00 00 01 02.
void be32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}
void chunk(std::string& out, const char* type, const std::string& data) {
    be32(out, static_cast<std::uint32_t>(data.size()));
    // The checksum covers the type and the data, while the length above counts the data alone.
    std::string body = std::string(type, 4) + data;
    out += body;
    be32(out, crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}
}  // namespace

// Returns 0 on success and -1 on failure. The converted copy is freed on each path, and `dst` is
// closed when `freedst` is set, even after a failure.
extern "C" int IMG_SavePNG_RW(SDL_Surface* surface, SDL_RWops* dst, int freedst) {
    int rc = -1;
    SDL_Surface* rgba = surface ? SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (rgba && dst) {
        const int w = rgba->w, h = rgba->h;
        std::string raw;
        raw.reserve(static_cast<std::size_t>(h) * (w * 4 + 1));
        for (int y = 0; y < h; ++y) {
            raw.push_back('\0');  // no filter
            // Copied row by row because `pitch` may be larger than the four bytes a pixel needs.
            raw.append(static_cast<const char*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                       static_cast<std::size_t>(w) * 4);
        }
        std::string z = "\x78\x01";
        std::uint32_t a = 1, b = 0;
        // Adler-32 runs over the unpacked bytes, filter bytes included, not over the block
        // headers.
        for (unsigned char c : raw) {
            a = (a + c) % 65521;
            b = (b + a) % 65521;
        }
        // A stored block's length has 16 bits, so 70000 bytes become blocks of 65535 and 4465, the
        // last one flagged 1.
        for (std::size_t off = 0; off < raw.size() || off == 0; off += 65535) {
            std::size_t n = std::min<std::size_t>(65535, raw.size() - off);
            z.push_back(off + n >= raw.size() ? '\1' : '\0');
            // Length and its complement go low byte first, unlike the numbers written by be32.
            z.push_back(static_cast<char>(n & 0xFF));
            z.push_back(static_cast<char>(n >> 8));
            z.push_back(static_cast<char>(~n & 0xFF));
            z.push_back(static_cast<char>((~n >> 8) & 0xFF));
            z.append(raw, off, n);
            if (raw.empty()) break;
        }
        be32(z, (b << 16) | a);
        std::string png = "\x89PNG\r\n\x1a\n";
        std::string ihdr;
        be32(ihdr, static_cast<std::uint32_t>(w));
        be32(ihdr, static_cast<std::uint32_t>(h));
        // The explicit length keeps the zero bytes, at which a plain C string would end.
        ihdr += std::string("\x08\x06\x00\x00\x00", 5);
        chunk(png, "IHDR", ihdr);
        chunk(png, "IDAT", z);
        chunk(png, "IEND", "");
        rc = SDL_RWwrite(dst, png.data(), 1, png.size()) == png.size() ? 0 : -1;
        if (rc != 0) SDL_SetError("cannot write the picture");
    } else if (!rgba) {
        SDL_SetError("cannot convert the picture");
    }
    if (rgba) SDL_FreeSurface(rgba);
    if (dst && freedst) SDL_RWclose(dst);
    return rc;
}
