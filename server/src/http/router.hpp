// Maps a method and a path to its handler, and answers 404 for unknown paths and 405, with the
// allowed methods, for a known path asked with another method. Every GET route answers HEAD.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "http/reply.hpp"

namespace obrix::http {

using Handler = std::function<Reply(const Request&)>;

// Blocking handlers (password hashing, the database) run on a separate small pool, so they
// never hold up the threads that serve the table's snapshots.
enum class Work { Quick, Blocking };

class Router {
public:
    Router& add(std::string method, std::string path, Work work, Handler handler);

    struct Match {
        const Handler* handler = nullptr;  // none: answer with `refusal`
        Work work = Work::Quick;
        Reply refusal;
        // The path's place in paths(), for counting requests by route; paths().size() for a
        // path no route has.
        std::size_t path_index = 0;
    };
    Match find(std::string_view method, std::string_view path) const;

    // Every path a route has, once each, in the order they were added.
    const std::vector<std::string>& paths() const { return paths_; }

private:
    struct Route {
        std::string method;
        std::string path;
        Work work;
        Handler handler;
        std::size_t path_index;
    };
    std::vector<Route> routes_;
    std::vector<std::string> paths_;
};

}  // namespace obrix::http
