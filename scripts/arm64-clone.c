// SPDX-FileCopyrightText: 2026 The Quillmark developers
// SPDX-License-Identifier: MIT

// Loaded into the arm64 programs that scripts/arm64-run starts under qemu's user
// emulation, so that QProcess can start a child there. The toolkit starts a
// child with clone(CLONE_VM | CLONE_VFORK | CLONE_PIDFD), which qemu 7.2 refuses
// with EINVAL; this clone makes the same child with fork() and hands back a
// pidfd opened on it, as the kernel would. Every other clone goes on to the C
// library's.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <sched.h>
#include <stdarg.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef CLONE_PIDFD
#define CLONE_PIDFD 0x00001000
#endif

typedef int (*CloneFunction)(int (*)(void *), void *, int, void *, ...);

int clone(int (*function)(void *), void *stack, int flags, void *argument, ...)
{
    va_list rest;
    va_start(rest, argument);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);

    if (flags & CLONE_PIDFD) {
        const pid_t child = fork();
        if (child < 0)
            return -1;
        if (child == 0)
            _exit(function(argument));
        const long pidfd = syscall(SYS_pidfd_open, child, 0);
        if (pidfd < 0)
            return -1;
        *parentTid = (pid_t)pidfd;
        return child;
    }
    static CloneFunction next;
    if (!next)
        next = (CloneFunction)dlsym(RTLD_NEXT, "clone");
    return next(function, stack, flags, argument, parentTid, tls, childTid);
}
