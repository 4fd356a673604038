// localbase: a local stand-in for the hosted backend on a private PostgreSQL.
//   localbase --data-dir DIR [--port N] [--demo-pin-file FILE|-] serve
//   localbase --data-dir DIR add-user USERNAME --email EMAIL --tier TIER   (PIN on standard input)
#include "keys.h"
#include "migrator.h"
#include "object_store.h"
#include "pg.h"
#include "pg_cluster.h"
#include "rest_catalog.h"
#include "server.h"
#include "users_admin.h"

#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
#include <map>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

struct Args {
    std::string dataDir;
    int port = 54321;
    std::string demoPinFile; // "-" for standard input
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options; // --email, --tier
};

[[noreturn]] void usage(const std::string &problem)
{
    std::cerr << "localbase: " << problem << "\n"
              << "usage: localbase --data-dir DIR [--port N] [--demo-pin-file FILE|-] serve\n"
              << "       localbase --data-dir DIR add-user USERNAME --email EMAIL --tier TIER  (PIN on stdin)\n";
    std::exit(2);
}

Args parseArgs(int argc, char **argv)
{
    Args a;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--data-dir")
            a.dataDir = value();
        else if (arg == "--port") {
            std::string v = value();
            try {
                a.port = std::stoi(v);
            } catch (...) {
                a.port = -1;
            }
            if (a.port < 1 || a.port > 65535 || v.find_first_not_of("0123456789") != std::string::npos)
                usage("--port takes a number from 1 to 65535");
        } else if (arg == "--demo-pin") {
            // A PIN on the command line is visible to every user in the process list.
            usage("--demo-pin is gone: pass the PIN in a file or on standard input with --demo-pin-file FILE|-");
        } else if (arg == "--demo-pin-file") {
            a.demoPinFile = value();
        } else if (arg == "--email" || arg == "--tier")
            a.options[arg] = value();
        else if (arg.rfind("--", 0) == 0)
            usage("unknown option " + arg);
        else if (a.command.empty())
            a.command = arg;
        else
            a.positional.push_back(arg);
    }
    if (a.dataDir.empty())
        usage("--data-dir is required");
    return a;
}

// The first line of a file, or of standard input for "-".
std::string readPinLine(const std::string &source)
{
    std::string pin;
    if (source == "-") {
        std::getline(std::cin, pin);
    } else {
        std::ifstream in(source);
        if (!in)
            throw lb::UserInputError("cannot read the PIN file " + source);
        std::getline(in, pin);
    }
    if (!pin.empty() && pin.back() == '\r')
        pin.pop_back();
    if (!lb::validPin(pin))
        throw lb::UserInputError("the PIN must be exactly 4 digits on one line");
    return pin;
}

std::atomic<bool> g_stopRequested{false};

int serve(const Args &args)
{
    std::string demoPin = args.demoPinFile.empty() ? std::string() : readPinLine(args.demoPinFile);
    lb::DataLayout layout(args.dataDir);
    lb::PgCluster cluster(layout);
    bool fresh = cluster.prepare();
    if (cluster.answering())
        throw std::runtime_error("a localbase already serves this data directory");
    ::unlink(layout.anonKey.c_str()); // written again once everything is ready
    cluster.start();
    if (g_stopRequested)
        return 0;

    std::string secret = lb::loadOrCreateSecret(layout.jwtSecret);
    lb::Catalog catalog;
    {
        lb::PgConnection admin(cluster.conninfo("localbase"));
        int applied = lb::applyMigrations(admin);
        if (fresh || applied > 0)
            std::cerr << "localbase: schema ready (" << applied << " migration files applied)\n";
        std::string generated = lb::ensureDemoUser(admin, demoPin);
        if (!generated.empty())
            std::cout << "demo PIN: " << generated << std::endl;
        catalog.load(admin);
    }

    lb::Context ctx(layout, cluster, secret, args.port);
    lb::ObjectStore store(layout.objects);
    lb::Server server(ctx, catalog, store);
    if (!server.bind(args.port))
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(args.port));
    lb::writeFileAtomically(layout.anonKey, ctx.anonKey + "\n", 0644);
    std::cout << "localbase: listening on http://127.0.0.1:" << args.port << std::endl;

    std::atomic<bool> done{false};
    std::thread stopper([&] {
        while (!done) {
            if (g_stopRequested)
                server.stop(); // repeated until run() returns, so an early signal is not lost
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    if (!g_stopRequested)
        server.run();
    done = true;
    stopper.join();
    std::cerr << "localbase: stopping" << std::endl;
    return 0;
}

int addUser(const Args &args)
{
    if (args.positional.size() != 1)
        usage("add-user takes one USERNAME");
    auto email = args.options.find("--email"), tier = args.options.find("--tier");
    if (email == args.options.end() || tier == args.options.end())
        usage("add-user needs --email and --tier");
    std::string pin = readPinLine("-");

    lb::DataLayout layout(args.dataDir);
    lb::PgCluster cluster(layout);
    if (!cluster.answering()) {
        // No server on this data directory: run the cluster just for this.
        cluster.prepare();
        cluster.start();
        lb::PgConnection admin(cluster.conninfo("localbase"));
        lb::applyMigrations(admin);
    }
    lb::PgConnection admin(cluster.conninfo("localbase"));
    std::cout << lb::createUser(admin, args.positional[0], email->second, tier->second, pin) << std::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Args args = parseArgs(argc, argv);

    // Signals go to one thread that asks the server to stop; the cluster is then
    // shut down by the destructors on the way out.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::thread([set] {
        int sig = 0;
        sigwait(&set, &sig);
        g_stopRequested = true;
    }).detach();

    try {
        if (args.command == "serve")
            return serve(args);
        if (args.command == "add-user")
            return addUser(args);
        usage(args.command.empty() ? "a command is required" : "unknown command " + args.command);
    } catch (const lb::UserInputError &e) {
        std::cerr << "localbase: " << e.what() << std::endl;
        return 1;
    } catch (const std::exception &e) {
        std::cerr << "localbase: " << e.what() << std::endl;
        return 1;
    }
}
