// peak_resident_size OUT COMMAND [ARG...]: runs COMMAND with its output
// discarded and writes its peak resident size in KiB to the file OUT.
//
// A child begins with its parent's peak resident size as its own (the
// kernel carries the peak of the address space it leaves over when it
// execs), so a benchmark that has itself grown cannot read a small
// command's peak from wait4. This program is started fresh and stays
// small, so the peak it reads is the command's own.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: peak_resident_size OUT COMMAND [ARG...]\n");
        return 2;
    }
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return 2;
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out) return 2;
    std::fprintf(out, "%ld\n", usage.ru_maxrss);
    const bool written = std::fclose(out) == 0;
    return written && WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
