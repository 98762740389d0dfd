// Benchmarks of the engine's file work, printed as figures and as ratios to
// what the machine does with the same file in the same run: `cat FILE >
// /dev/null`, and a copy of the file followed by an fsync of the copy. Never
// fails on speed. usage: engine_bench [MB ...] (default 1 64 512)
#include <fcntl.h>
#include <spawn.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bytes.h"
#include "clock.h"
#include "money_reader.h"
#include "money_writer.h"
#include "save_file.h"

namespace fs = std::filesystem;

namespace {

// Seconds on the monotonic clock. (<chrono> cannot be used: its "µs" does not
// exist in GBK, the narrow character set the sources are compiled for.)
double now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Best of `reps` runs, in seconds; `before` runs untimed ahead of each.
double best(int reps, const std::function<void()>& run, const std::function<void()>& before = {}) {
  double fastest = 1e30;
  for (int i = 0; i < reps; ++i) {
    if (before) before();
    const double start = now();
    run();
    fastest = std::min(fastest, now() - start);
  }
  return fastest;
}

// Peak resident memory, in MiB, of a child process that runs `work`, less
// that of a child that runs nothing.
double peakMiB(const std::function<void()>& work) {
  auto childPeak = [](const std::function<void()>& w) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (w) w();
      _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
  };
  return childPeak(work) - childPeak({});
}

Bytes randomBytes(std::size_t size, std::uint32_t seed) {
  Bytes data(size);
  std::mt19937 random(seed);
  for (std::size_t i = 0; i + 4 <= size; i += 4) {
    const std::uint32_t r = random();
    std::memcpy(&data[i], &r, 4);
  }
  return data;
}

// A save-shaped file of `size` bytes with the money field (header 02) near
// its start, written without holding the whole file in memory.
void makeSave(const fs::path& path, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  const std::string head = std::string("\x04\x08o:\x0b", 5) + "019-Thief04i" + ":\x0a@goldi" + "\x02\x2c\x01";
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  const Bytes block = randomBytes(1 << 20, 7);
  for (std::size_t left = size - head.size(); left > 0;) {
    const std::size_t n = std::min(left, block.size());
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
    left -= n;
  }
}

struct Quiet {
  Text path;
  Text money;
  EditorView view() {
    EditorView v;
    v.askOpenPath = [this]() -> std::optional<Text> { return path; };
    v.moneyText = [this] { return money; };
    v.setMoneyText = [this](const Text& t) { money = t; };
    v.setSaveEnabled = [](bool) {};
    v.showMessage = [](const Text&, MessageIcon) {};
    return v;
  }
};

// `cat FILE > /dev/null`: the real program, so the yardstick is what the
// player's machine calls reading a file.
void catToNothing(const fs::path& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const std::string file = path.string();
  char* const args[] = {const_cast<char*>("cat"), const_cast<char*>(file.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "cat", &actions, nullptr, args, environ) == 0) waitpid(pid, nullptr, 0);
  posix_spawn_file_actions_destroy(&actions);
}

// One write to every page of `size` bytes of memory fresh from the system,
// taken as the open command takes its kept copy: what the open pays beyond
// the read. Cheap on a desktop; on a virtual machine whose host backs the
// guest's memory lazily it can cost more than reading the file.
void touchFreshMemory(std::size_t size) {
  auto* memory = static_cast<volatile std::uint8_t*>(allocateFileMemory(size));
  for (std::size_t i = 0; i < size; i += 4096) memory[i] = 1;
  freeFileMemory(const_cast<std::uint8_t*>(memory), size);
}

// A copy of the file that is on the disk when this returns.
void durableCopy(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  const int fd = ::open(to.c_str(), O_RDWR);
  ::fsync(fd);
  ::close(fd);
}

void benchFile(const fs::path& folder, std::size_t megabytes) {
  const std::size_t size = megabytes << 20;
  const int reps = megabytes >= 256 ? 3 : megabytes >= 32 ? 5 : 20;
  const fs::path save = folder / "Save1.rxdata";
  const fs::path copy = folder / "copy.rxdata";
  makeSave(save, size);
  // Today's backup exists, so the saves below time the write alone; the
  // first save of a day adds one copy of the file.
  fs::copy_file(save, backupPathFor(save.string()), fs::copy_options::overwrite_existing);

  const double copyTime = best(reps, [&] { durableCopy(save, copy); }, [&] { fs::remove(copy); });
  fs::remove(copy);
  const double catTime = best(reps, [&] { catToNothing(save); });
  const double touchTime = best(reps, [&] { touchFreshMemory(size); });

  Quiet quiet{save.string(), {}};
  const EditorView view = quiet.view();
  SaveEditorState state;
  const double openTime = best(reps, [&] {
    onOpenSave(state, view);
    closeSave(state, view);
  });

  onOpenSave(state, view);
  const char* sameSize[] = {"40000", "300"};  // both two bytes
  int i = 0;
  const double sameTime = best(reps, [&] { onSaveChanges(state, view); }, [&] { quiet.money = sameSize[i++ % 2]; });
  const char* newSize[] = {"70000", "300"};   // three bytes, then two: every save changes the size
  i = 0;
  const double newTime = best(reps, [&] { onSaveChanges(state, view); }, [&] { quiet.money = newSize[i++ % 2]; });
  closeSave(state, view);

  const double openPeak = peakMiB([&] {
    SaveEditorState s;
    onOpenSave(s, view);
    closeSave(s, view);
  });
  const double savePeak = peakMiB([&] {
    SaveEditorState s;
    onOpenSave(s, view);
    quiet.money = "70000";
    onSaveChanges(s, view);
    closeSave(s, view);
  });

  const double mb = static_cast<double>(megabytes);
  std::printf("\n%zu MiB file (best of %d)\n", megabytes, reps);
  std::printf("  cat > /dev/null      %9.1f ms  %7.0f MiB/s\n", catTime * 1e3, mb / catTime);
  std::printf("  copy + fsync         %9.1f ms  %7.0f MiB/s\n", copyTime * 1e3, mb / copyTime);
  std::printf("  fresh memory, first touch of each page %5.1f ms\n", touchTime * 1e3);
  std::printf("  open command         %9.1f ms  %5.2f x cat            (goal <= 2); less the first touch: %.2f x cat\n",
              openTime * 1e3, openTime / catTime, (openTime - touchTime) / catTime);
  std::printf("  same-size save       %9.1f ms  %5.2f x cat            (goal <= 2)\n", sameTime * 1e3, sameTime / catTime);
  std::printf("  new-size save        %9.1f ms  %5.2f x copy + fsync   (goal <= 2)\n", newTime * 1e3, newTime / copyTime);
  std::printf("  peak memory: open %.0f MiB (%.2f x file), save %.0f MiB (%.2f x file)   (goal <= 2)\n", openPeak,
              openPeak / mb, savePeak, savePeak / mb);
  fs::remove(save);
  fs::remove(backupPathFor(save.string()));
}

void benchSearch() {
  const std::size_t size = 64 << 20;
  Bytes data = randomBytes(size, 11);
  const Bytes patterns[] = {{'g', 'o', 'l', 'd', 'i'},
                            {'0', '1', '9', '-', 'T', 'h', 'i', 'e', 'f', '0', '4', 'i'}};
  // Each pattern once, at the very end, so both searches scan everything.
  for (const Bytes& pattern : patterns) {
    Bytes haystack = data;
    std::copy(pattern.begin(), pattern.end(), haystack.end() - static_cast<std::ptrdiff_t>(pattern.size()));
    volatile std::int64_t sink = 0;
    const double ours = best(10, [&] { sink = findBytes(haystack, pattern); });
    const double libc = best(10, [&] {
      sink = static_cast<const std::uint8_t*>(memmem(haystack.data(), haystack.size(), pattern.data(), pattern.size())) -
             haystack.data();
    });
    std::printf("  findBytes %2zu-byte pattern: %7.2f ms (%6.0f MiB/s), memmem %7.2f ms: %.2f x memmem's speed (goal >= 0.8)\n",
                pattern.size(), ours * 1e3, 64 / ours, libc * 1e3, libc / ours);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(static_cast<std::size_t>(std::atoi(argv[i])));
  if (sizes.empty()) sizes = {1, 64, 512};
  setDayOfMonthSource([]() -> std::int32_t { return 1; });

  const fs::path folder = fs::temp_directory_path() / ("saveedit-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::printf("Search over 64 MiB of random bytes\n");
  benchSearch();
  for (std::size_t mb : sizes) benchFile(folder, mb);
  fs::remove_all(folder);
  return 0;
}
