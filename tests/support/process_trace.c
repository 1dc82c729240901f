/* Preloaded into a process under test: appends to $TEMBRIN_TRACE_LOG one line per rename, with
 * the permissions of the file about to take the target's place, and one per fork and posix_spawn.
 * Lines: "PID rename MODE TARGET", "PID fork", "PID posix_spawn PROGRAM". */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static void note(const char* line) {
  const char* log = getenv("TEMBRIN_TRACE_LOG");
  if (!log) return;
  int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, line, strlen(line));
  (void)ignored;
  close(fd);
}

int rename(const char* from, const char* to) {
  int (*real)(const char*, const char*) =
      (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  struct stat st;
  if (stat(from, &st) == 0) {
    char line[8192];
    snprintf(line, sizeof line, "%d rename %o %s\n", (int)getpid(), (unsigned)(st.st_mode & 07777),
             to);
    note(line);
  }
  return real(from, to);
}

pid_t fork(void) {
  pid_t (*real)(void) = (pid_t(*)(void))dlsym(RTLD_NEXT, "fork");
  char line[64];
  snprintf(line, sizeof line, "%d fork\n", (int)getpid());
  note(line);
  return real();
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  int (*real)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
              char* const[], char* const[]) =
      (int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
               char* const[], char* const[]))dlsym(RTLD_NEXT, "posix_spawn");
  char line[8192];
  snprintf(line, sizeof line, "%d posix_spawn %s\n", (int)getpid(), path);
  note(line);
  return real(pid, path, actions, attributes, argv, envp);
}
