#include "helperlimits.h"

#include <seccomp.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include <unistd.h>

#include <sys/prctl.h>
#include <sys/resource.h>

// AddressSanitizer reserves terabytes of address space for its shadow, so an
// address-space limit would stop the helper before main(); built with it, the
// sanitizer's own resident-memory ceiling stands in for the limit. Its leak
// check needs ptrace, which the filter denies, and a helper that renders one
// page and exits has no leak worth a report.
#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_HELPER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_HELPER_ASAN 1
#endif
#endif

#ifdef CORVANE_HELPER_ASAN
extern "C" const char *__asan_default_options()
{
    return "hard_rss_limit_mb=1024:allocator_may_return_null=1:detect_leaks=0";
}
#endif

namespace HelperLimits {

namespace {

bool limit(int resource, rlim_t value)
{
    const rlimit bounds {value, value};
    return setrlimit(resource, &bounds) == 0;
}

// Everything is allowed but what reaches beyond the process: sockets of any
// kind, starting programs, and watching or writing other processes. A denied
// call fails with EPERM rather than killing, so a library that merely tries
// (a font lookup asking a daemon) goes on without it.
bool filterCalls()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) {
        return false;
    }
    bool ok = true;
    for (int call : {SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind), SCMP_SYS(listen),
                     SCMP_SYS(accept), SCMP_SYS(accept4), SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(ptrace),
                     SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev), SCMP_SYS(kill), SCMP_SYS(tkill)}) {
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0) == 0;
    }
    // Loading a filter needs no privilege once no new ones can be gained.
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

}  // namespace

bool apply()
{
    // Gone with the program: a helper left running would hold its limits' worth.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        return false;
    }
    // Nothing of the program's but the request and the answer: a descriptor
    // it left open across the start (a socket, a file) is not the helper's.
    if (close_range(3, ~0U, 0) != 0) {
        return false;
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return false;
    }
    bool ok = limit(RLIMIT_CPU, kCpuSeconds) && limit(RLIMIT_FSIZE, 0) && limit(RLIMIT_CORE, 0);
#ifndef CORVANE_HELPER_ASAN
    ok = ok && limit(RLIMIT_AS, kAddressSpaceBytes);
#endif
    return ok && filterCalls();
}

}  // namespace HelperLimits
