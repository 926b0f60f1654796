// Stands in for the CTI program BorkelCTI: notes its process id in
// "BorkelCTI.started" beside its own file, then waits to be ended. It ends by
// itself after a minute, so a test that dies leaves nothing running for long.
#include <fcntl.h>
#include <unistd.h>

#include <string>

int main() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  std::string folder(self, static_cast<std::size_t>(n));
  folder.resize(folder.rfind('/'));
  std::string line = std::to_string(getpid()) + "\n";
  int fd = open((folder + "/BorkelCTI.started").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
  close(fd);
  sleep(60);
  return 0;
}
