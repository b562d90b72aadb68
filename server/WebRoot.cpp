#include "server/WebRoot.hpp"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace lbserver {

namespace {
const char* kIsolation =
    "Cross-Origin-Opener-Policy: same-origin\r\nCross-Origin-Embedder-Policy: require-corp\r\n"
    "Cross-Origin-Resource-Policy: same-origin\r\nX-Content-Type-Options: nosniff\r\n";

bool plainName(const std::string& n) {
    if (n.empty() || n[0] == '.' || n.size() > 64) return false;
    for (char ch : n)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' ||
              ch == '-' || ch == '_'))
            return false;
    return true;
}
bool endsWith(const std::string& s, const char* e) {
    const std::size_t n = std::strlen(e);
    return s.size() >= n && s.compare(s.size() - n, n, e) == 0;
}
const char* typeOf(const std::string& n) {
    if (endsWith(n, ".wasm")) return "application/wasm";
    if (endsWith(n, ".js")) return "text/javascript; charset=utf-8";
    if (endsWith(n, ".html")) return "text/html; charset=utf-8";
    if (endsWith(n, ".json")) return "application/json";
    if (endsWith(n, ".png")) return "image/png";
    return "application/octet-stream";
}
bool readFile(const std::string& path, std::string& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}
}  // namespace

bool WebRoot::Open(const std::string& dir, const std::string& token, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(dir) / "index.html", ec)) {
        error = "--web-root: no index.html in " + dir;
        return false;
    }
    dir_ = dir;
    token_ = token;
    return true;
}

std::optional<Response> WebRoot::Serve(const Request& r) const {
    if (dir_.empty() || r.method != "GET" || r.path.empty() || r.path[0] != '/') return std::nullopt;
    Response res;
    if (r.path == "/web-config.json") {
        res.body = nlohmann::json{{"token", token_}}.dump();
        res.headers = std::string(kIsolation) + "Cache-Control: no-store\r\n";
        return res;
    }
    const std::string name = r.path == "/" ? "index.html" : r.path.substr(1);
    if (!plainName(name) || endsWith(name, ".gz")) return std::nullopt;
    const std::string path = dir_ + "/" + name;
    res.contentType = typeOf(name);
    res.headers = std::string(kIsolation) + "Cache-Control: no-cache\r\nVary: Accept-Encoding\r\n";
    if (r.acceptsGzip && readFile(path + ".gz", res.body)) {
        res.headers += "Content-Encoding: gzip\r\n";
        return res;
    }
    if (!readFile(path, res.body)) return std::nullopt;
    return res;
}

}  // namespace lbserver
