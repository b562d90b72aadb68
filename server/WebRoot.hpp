// The game's web version served beside the endpoints (--web-root DIR): the files of the
// folder itself (no sub-folders; "/" is index.html), each with the headers that let the
// page use shared memory (cross-origin isolation); a file's NAME.gz copy beside it goes
// out instead, gzip-encoded, to a browser that takes gzip. "/web-config.json" tells the
// page the access token of this server, so that the page and the endpoints share one
// origin and need no cross-origin rules. Only GET; file names of letters, digits, dots,
// dashes and underscores, never starting with a dot.
#pragma once
#include <optional>
#include <string>

#include "server/Service.hpp"

namespace lbserver {

class WebRoot {
public:
    // False with `error` when `dir` holds no index.html.
    bool Open(const std::string& dir, const std::string& token, std::string& error);
    // The reply for a file of the folder, nullopt for any other request.
    std::optional<Response> Serve(const Request& r) const;

private:
    std::string dir_, token_;
};

}  // namespace lbserver
