/*
 * Dispatches the obrix-server command line: the first argument names the command, the rest go to
 * that command's runner, and the runner's exit status is returned. No arguments or an unknown
 * command print the usage text to err and return kExitUsage. A UsageError thrown anywhere below
 * gives its message and kExitUsage; any other std::exception gives its message and
 * kExitNoSuchAccountOrTaken. Help requests print to out instead.
 */
#include "cli/command_line.hpp"

#include <exception>
#include <ostream>

#include "cli/backtest_command.hpp"
#include "cli/backup_command.hpp"
#include "cli/serve_command.hpp"
#include "cli/serve_options.hpp"
#include "cli/user_command.hpp"

namespace obrix::cli {
namespace {

constexpr std::string_view kUsage = R"(usage: obrix-server COMMAND [options]

  serve      run the live table and the login, data and prediction endpoints
  user       manage accounts: add, passwd, disable, enable, expire, show, list
  backup     copy the SQLite account database while the server runs
  backtest   deal many shoes offline and report the shares and how every forecast came true

"obrix-server COMMAND --help" describes each command.
)";

// True if any argument is --help or -h, wherever it stands, so "serve --db x --help" counts too.
bool wants_help(std::span<const std::string> args) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            return true;
        }
    }
    return false;
}

}  // namespace

int run_command_line(std::span<const std::string> args, const Environment& env, std::istream& in,
                     std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << kUsage;
        return kExitUsage;
    }
    const std::string& command = args[0];
    const auto rest = args.subspan(1);
    try {
        if (command == "serve") {
            // Checked before the options are parsed, so help is shown even when the other options
            // would be rejected.
            if (wants_help(rest)) {
                out << serve_usage();
                return kExitDone;
            }
            return run_serve(parse_serve_options(rest, env), out);
        }
        if (command == "user") {
            return run_user(rest, env, in, out, err);
        }
        if (command == "backup") {
            return run_backup(rest, env, out);
        }
        if (command == "backtest") {
            return run_backtest_command(rest, out, err);
        }
        if (command == "--help" || command == "-h" || command == "help") {
            out << kUsage;
            return kExitDone;
        }
        err << "obrix-server: unknown command \"" << command << "\"\n\n" << kUsage;
        return kExitUsage;
    } catch (const UsageError& error) {
        err << "obrix-server: " << error.what() << '\n';
        return kExitUsage;
    } catch (const std::exception& error) {
        err << "obrix-server: " << error.what() << '\n';
        return kExitNoSuchAccountOrTaken;
    }
}

}  // namespace obrix::cli
