// Maps a method and a path to its handler, and answers 404 for unknown paths and 405, with the
// allowed methods, for a known path asked with another method. Every GET route answers HEAD.
#pragma once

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
    };
    Match find(std::string_view method, std::string_view path) const;

private:
    struct Route {
        std::string method;
        std::string path;
        Work work;
        Handler handler;
    };
    std::vector<Route> routes_;
};

}  // namespace obrix::http
