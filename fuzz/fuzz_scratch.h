#pragma once
// What the fuzz targets share: a scratch folder of the process (on a
// memory-backed file system when there is one, as every input writes files
// and syncs them), removed at exit; one simulation built anew for every
// input; files written whole; and a broken promise that stops the fuzzer.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "engine/simulation.h"

namespace kivra::fuzz {

inline const char* g_fuzzer = "fuzzer";  // the target's name, for its messages
inline std::filesystem::path g_folder;

[[noreturn]] inline void broken(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", g_fuzzer, what.c_str());
  std::abort();
}

// Makes the scratch folder, named after the target, and removes it at exit.
inline void make_scratch_folder(const char* fuzzer) {
  namespace fs = std::filesystem;
  g_fuzzer = fuzzer;
  const char* tmp = std::getenv("TMPDIR");
  std::error_code ec;
  const std::string base = tmp && *tmp ? tmp : fs::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
  std::string name = base + "/kivra-" + fuzzer + "-XXXXXX";
  if (!::mkdtemp(name.data())) broken("cannot create a scratch folder in " + name);
  g_folder = name;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
  });
}

// One block of memory for the simulation, built anew for every input (as
// make_simulation would build it) without asking the system for 8 MB each time.
inline Simulation& fresh_simulation() {
  alignas(Simulation) static unsigned char room[sizeof(Simulation)];
  static Simulation* sim = nullptr;
  if (sim) sim->~Simulation();
  // The global placement form: the class has its own allocating operator new.
  sim = ::new (static_cast<void*>(room)) Simulation();
  return *sim;
}

inline void write_file(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) broken("cannot write " + path.string());
  if (size && std::fwrite(data, 1, size, f) != size) broken("cannot write " + path.string());
  std::fclose(f);
}

}  // namespace kivra::fuzz
