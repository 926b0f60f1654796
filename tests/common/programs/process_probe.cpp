// A program for the process tests: records its id and arguments, sleeps,
// and ends with a given code.
// Usage: process_probe RECORD SLEEP_MS EXIT_CODE [ARG...]
// RECORD receives the process id and each ARG, every one ended by a NUL.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 4) return 100;
  std::string record = std::to_string(getpid()) + '\0';
  for (int i = 4; i < argc; ++i) record += std::string(argv[i]) + '\0';
  const std::string path = argv[1], partial = path + ".partial";
  if (FILE* f = std::fopen(partial.c_str(), "wb")) {
    std::fwrite(record.data(), 1, record.size(), f);
    std::fclose(f);
    std::rename(partial.c_str(), path.c_str());
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
  return std::atoi(argv[3]);
}
