// localbase: a local stand-in for the hosted backend on a private PostgreSQL.
// The commands and options are those of CommandLine::help().
#include "account_database.h"
#include "command_line.h"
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
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

// The first line of a file, or of standard input for "-".
std::string readPinLine(const std::string &source)
{
    // Only the first line is read; anything after it is ignored.
    std::string pin;
    if (source == "-") {
        std::getline(std::cin, pin);
    } else {
        std::ifstream in(source);
        if (!in)
            throw lb::UserInputError("cannot read the PIN file " + source);
        std::getline(in, pin);
    }
    // A carriage return left by a CRLF file is dropped before the PIN is checked.
    if (!pin.empty() && pin.back() == '\r')
        pin.pop_back();
    if (!lb::validPin(pin))
        throw lb::UserInputError("the PIN must be exactly 4 digits on one line");
    return pin;
}

// Set only by the signal thread in main; read by serve and its stopper thread.
std::atomic<bool> g_stopRequested {false};

// Under systemd the output goes to the journal (which names it in
// JOURNAL_STREAM as device:inode), where a PIN must not be written.
bool stdoutIsJournal()
{
    const char *stream = std::getenv("JOURNAL_STREAM");
    struct stat st { };
    if (!stream || ::fstat(STDOUT_FILENO, &st) != 0)
        return false;
    // Matches the device and inode of standard output against the variable's value, so output
    // redirected elsewhere is not taken for the journal even under systemd.
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) == stream;
}

int serve(const lb::CommandLine &args)
{
    // Read before the cluster is touched, so a bad PIN file fails before any database work.
    std::string demoPin = args.demoPinFile.empty() ? std::string() : readPinLine(args.demoPinFile);
    lb::DataLayout layout(args.dataDir);
    lb::PgCluster cluster(layout);
    bool fresh = cluster.prepare();
    if (cluster.answering())
        throw std::runtime_error("a localbase already serves this data directory");
    ::unlink(layout.anonKey.c_str());  // written again once everything is ready
    // A signal that arrived while the cluster started ends serve here, before migrations run.
    cluster.start();
    if (g_stopRequested)
        return 0;

    std::string secret = lb::loadOrCreateSecret(layout.jwtSecret);
    lb::Catalog catalog;
    {
        lb::PgConnection admin(cluster.conninfo("localbase"));
        int applied = lb::applyMigrations(admin);
        // Reported on a fresh cluster or when at least one migration file was applied.
        if (fresh || applied > 0)
            std::cerr << "localbase: schema ready (" << applied << " migration files applied)\n";
        std::string generated = lb::ensureDemoUser(admin, demoPin);
        // A non-empty result is a generated PIN; it goes to standard output only when that is not
        // the journal.
        if (!generated.empty() && stdoutIsJournal())
            std::cerr << "localbase: made the account \"demo\"; its PIN is kept out of the journal: give it one"
                         " with localbase reset-pin demo"
                      << std::endl;
        else if (!generated.empty())
            std::cout << "demo PIN: " << generated << std::endl;
        // Loaded after the migrations, on the same connection.
        catalog.load(admin);
    }

    lb::Context ctx(layout, cluster, secret, args.port);
    lb::ObjectStore store(layout.objects);
    {
        lb::PgConnection admin(cluster.conninfo("localbase"));
        // Every version named by a row is collected and handed to removeUnnamed; the count it
        // returns is reported only when non-zero.
        auto rows = admin.exec("select version from storage.objects where version is not null");
        std::unordered_set<std::string> named;
        for (int i = 0; i < rows.rows(); ++i)
            named.insert(rows.get(i, 0));
        if (std::size_t removed = store.removeUnnamed(named))
            std::cerr << "localbase: removed " << removed << " stored files that no object names" << std::endl;
    }
    lb::Server server(ctx, catalog, store);
    if (!server.bind(args.port))
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(args.port));
    // The anon key file, removed before the cluster started, is written only once bind has
    // succeeded, readable by all unlike the 0600 secret.
    lb::writeFileAtomically(layout.anonKey, ctx.anonKey + "\n", 0644);
    std::cout << "localbase: listening on http://127.0.0.1:" << args.port << std::endl;

    std::atomic<bool> done {false};
    // Polls every 100 ms, so a stop takes effect about that long after the signal; the loop ends
    // once done is set after run returns.
    std::thread stopper([&] {
        while (!done) {
            if (g_stopRequested)
                server.stop();  // repeated until run() returns, so an early signal is not lost
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // A signal that came during start-up skips run altogether.
    if (!g_stopRequested)
        server.run();
    done = true;
    stopper.join();
    std::cerr << "localbase: stopping" << std::endl;
    return 0;
}

int accounts(const lb::CommandLine &args)
{
    // The account name is the first positional argument, or empty when there is none.
    const std::string name = args.positional.empty() ? std::string() : args.positional.front();
    // The PIN is read before the database starts, so a wrong one costs nothing.
    const std::string pin = args.command == "list-users" ? std::string() : readPinLine("-");
    lb::AccountDatabase db(args.dataDir, args.command == "add-user");
    lb::PgConnection admin(db.conninfo());
    if (args.command == "add-user") {
        auto option = [&args](const std::string &key, const std::string &fallback) {
            auto found = args.options.find(key);
            return found == args.options.end() ? fallback : found->second;
        };
        // Defaults: the email is the name at localbase.invalid and the tier is free.
        std::cout << lb::createUser(admin, name, option("--email", name + "@localbase.invalid"),
                                    option("--tier", "free"), pin)
                  << std::endl;
    } else if (args.command == "reset-pin") {
        lb::resetPin(admin, name, pin);
        std::cerr << "localbase: the PIN of '" << name << "' is changed" << std::endl;
    } else {
        // Every command other than add-user and reset-pin reaches this branch.
        std::cout << lb::listUsers(admin) << std::flush;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const lb::CommandLine args = lb::CommandLine::parse(argc, argv);
    // A parse error prints the first line of the help with a hint and exits with status 2.
    if (!args.error.empty()) {
        const std::string help = lb::CommandLine::help();
        std::cerr << "localbase: " << args.error << "\n"
                  << help.substr(0, help.find('\n') + 1) << "Try 'localbase --help' for the commands and options.\n";
        return 2;
    }
    if (args.showHelp || args.showVersion) {
        std::cout << (args.showHelp ? lb::CommandLine::help() : lb::CommandLine::version()) << std::flush;
        return 0;
    }

    // Signals go to one thread that asks the server to stop; the cluster is then
    // shut down by the destructors on the way out.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // Blocked before any other thread exists, so every later thread inherits the mask and these
    // signals are left to sigwait.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Writing to a closed socket then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::thread([set] {
        int sig = 0;
        // Only one signal is awaited; after it the thread ends, and later signals of these kinds
        // stay blocked and pending, so a second one does not kill the process.
        sigwait(&set, &sig);
        g_stopRequested = true;
    }).detach();

    try {
        // Both error kinds are printed the same way and exit with status 1.
        if (args.command == "serve")
            return serve(args);
        return accounts(args);
    } catch (const lb::UserInputError &e) {
        std::cerr << "localbase: " << e.what() << std::endl;
        return 1;
    } catch (const std::exception &e) {
        std::cerr << "localbase: " << e.what() << std::endl;
        return 1;
    }
}
