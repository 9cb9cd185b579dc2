// A small program the process tests start. Its arguments are commands, done in order:
//   err N / out N   write N bytes to standard error / output
//   echo ARGS...    write each further argument on a line of its own to standard output
//   fds             write the numbers of the descriptors it holds open to standard output
//   spawn-hang      start a child that waits forever and write its process id to standard output
//   hang            wait forever
//   exit N          end with exit code N
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
void WriteAll(int AHandle, const char* AData, size_t ACount) {
  while (ACount > 0) {
    const ssize_t written = ::write(AHandle, AData, ACount);
    if (written <= 0) std::exit(99);
    AData += written;
    ACount -= static_cast<size_t>(written);
  }
}

void WriteBytes(int AHandle, char AByte, long ACount) {
  const std::string block(4096, AByte);
  for (; ACount > 0; ACount -= 4096) WriteAll(AHandle, block.data(), ACount < 4096 ? ACount : 4096);
}

void WriteLine(const std::string& ALine) {
  const std::string line = ALine + "\n";
  WriteAll(STDOUT_FILENO, line.data(), line.size());
}
}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string command = argv[i];
    if (command == "err" && i + 1 < argc) {
      WriteBytes(STDERR_FILENO, 'e', std::atol(argv[++i]));
    } else if (command == "out" && i + 1 < argc) {
      WriteBytes(STDOUT_FILENO, 'o', std::atol(argv[++i]));
    } else if (command == "echo") {
      while (++i < argc) WriteLine(argv[i]);
    } else if (command == "fds") {
      std::string list;
      DIR* dir = ::opendir("/proc/self/fd");
      const int own = ::dirfd(dir);
      while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own) continue;
        list += std::string(entry->d_name) + " ";
      }
      ::closedir(dir);
      WriteLine(list);
    } else if (command == "spawn-hang") {
      const pid_t pid = ::fork();
      if (pid == 0) {
        for (;;) ::pause();
      }
      WriteLine(std::to_string(pid));
    } else if (command == "hang") {
      for (;;) ::pause();
    } else if (command == "exit" && i + 1 < argc) {
      return std::atoi(argv[++i]);
    } else {
      return 98;
    }
  }
  return 0;
}
