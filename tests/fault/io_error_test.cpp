// A file whose content the system refuses with EIO while data is copied:
// the failure names the file that was refused, whether it was being read or
// written. The refusal comes from a fanotify listener of the test that denies
// access to one file's content (Linux 6.14 and later, on a file system that
// allows it, with the right to watch as root in CI has).
#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/file_io.h"
#include "engine/packed_file.h"
#include "engine/verify.h"
#include "tests/fault/fault_fixture.h"

#ifndef FAN_PRE_ACCESS
#define FAN_PRE_ACCESS 0x00100000
#endif

namespace tarvok::fault {
namespace {

constexpr std::uint32_t DenyWith(int error) {
  return FAN_DENY | (static_cast<std::uint32_t>(error & 0xff) << 24);
}

// Lets the first `allowed` reads and writes of one file's content through and
// refuses every later one with EIO.
class ContentRefusal {
 public:
  ContentRefusal() = default;
  ContentRefusal(const ContentRefusal&) = delete;
  ContentRefusal& operator=(const ContentRefusal&) = delete;
  ~ContentRefusal() {
    if (thread_.joinable()) {
      (void)::write(stop_[1], "", 1);
      thread_.join();
    }
    for (const int fd : {fan_, stop_[0], stop_[1]})
      if (fd >= 0) ::close(fd);
  }

  // Returns why the file cannot be watched, or "". A folder stands for every
  // file in it, also one made in it later.
  std::string Start(const std::string& path, int allowed, bool folder = false) {
    fan_ = ::fanotify_init(FAN_CLASS_PRE_CONTENT | FAN_CLOEXEC, O_RDONLY);
    if (fan_ < 0) return std::string("fanotify_init: ") + std::strerror(errno);
    const std::uint64_t events = FAN_PRE_ACCESS | (folder ? FAN_EVENT_ON_CHILD : 0);
    if (::fanotify_mark(fan_, FAN_MARK_ADD, events, AT_FDCWD, path.c_str()) != 0)
      return std::string("fanotify_mark: ") + std::strerror(errno);
    if (::pipe2(stop_, O_CLOEXEC) != 0) return std::string("pipe2: ") + std::strerror(errno);
    thread_ = std::thread([this, allowed] { Answer(allowed); });
    return {};
  }

 private:
  void Answer(int allowed) {
    alignas(fanotify_event_metadata) char events[4096];
    for (;;) {
      pollfd watched[2] = {{fan_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(watched, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (watched[1].revents != 0) return;
      ssize_t got = ::read(fan_, events, sizeof events);
      if (got <= 0) continue;
      for (auto* event = reinterpret_cast<fanotify_event_metadata*>(events);
           FAN_EVENT_OK(event, got); event = FAN_EVENT_NEXT(event, got)) {
        const fanotify_response answer{event->fd, allowed > 0 ? FAN_ALLOW : DenyWith(EIO)};
        if (allowed > 0) --allowed;
        (void)::write(fan_, &answer, sizeof answer);
        if (event->fd >= 0) ::close(event->fd);
      }
    }
  }

  int fan_ = -1;
  int stop_[2] = {-1, -1};
  std::thread thread_;
};

enum class Work { kPackIntoFile, kPackIntoSink, kUnpackToSink, kUnpackIntoFolder };

struct Case {
  const char* label;
  Work work;
  const char* refused;  // the file whose content is refused
  int allowed;          // its accesses let through first
  // The file is a new one made in its folder, which is watched instead.
  bool made_new = false;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.label;
}

class IoErrorTest : public FaultTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    MakeFolder("src");
    MakeFolder("out");
    // Larger than the reader's buffer, so that its data is copied from the
    // file and not only written from the buffer.
    Write("src/a.bin", PatternBytes(300 * 1024, 1));
    Write("src/b.txt", "the end");
    PackList(Sources(), Path("two.tvk"));
    // Files the engine opens for writing, made ahead so that they can be
    // watched; the one at the entry's name is replaced.
    Write("out.tvk", "");
    Write("out/a.bin", "");
  }

  std::vector<std::string> Sources() const { return {Path("src/a.bin"), Path("src/b.txt")}; }

  void Run(Work work) {
    switch (work) {
      case Work::kPackIntoFile:
        PackList(Sources(), Path("new.tvk"));
        break;
      case Work::kPackIntoSink: {
        io::File sink = io::Folder::Open(dir_.string()).Create("out.tvk");
        PackList(Sources(), sink);
        break;
      }
      case Work::kUnpackToSink: {
        io::File sink = io::Folder::Open(dir_.string()).Create("out.tvk");
        UnpackEntriesTo(Path("two.tvk"), {1}, sink);
        break;
      }
      case Work::kUnpackIntoFolder:
        UnpackEntries(Path("two.tvk"), {1}, {}, Path("out"));
        break;
    }
  }
};

TEST_P(IoErrorTest, NamesTheRefusedFile) {
  const Case& c = GetParam();
  ContentRefusal refusal;
  const std::string watched =
      c.made_new ? fs::path(Path(c.refused)).parent_path().string() : Path(c.refused);
  const std::string reason = refusal.Start(watched, c.allowed, c.made_new);
  // A property of the file system (tmpfs has no content events), not a
  // missing tool: skipped there, also under CI.
  if (!reason.empty()) GTEST_SKIP() << "cannot refuse a file's content here: " << reason;
  try {
    Run(c.work);
    ADD_FAILURE() << "the work succeeded";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.message(), "I/O error " + std::to_string(EIO));
    EXPECT_EQ(e.path(), Path(c.refused));
  }
}

// The first access let through is the header written ahead of the data, or
// the reader's first fill of its buffer.
INSTANTIATE_TEST_SUITE_P(, IoErrorTest,
                         ::testing::Values(Case{"SourceRead", Work::kPackIntoFile, "src/a.bin", 0},
                                           Case{"SinkWrite", Work::kPackIntoSink, "out.tvk", 1},
                                           Case{"PackedRead", Work::kUnpackToSink, "two.tvk", 1},
                                           Case{"OutputWrite", Work::kUnpackToSink, "out.tvk", 1},
                                           // The entry's file replaces out/a.bin.
                                           Case{"UnpackedWrite", Work::kUnpackIntoFolder,
                                                "out/a.bin", 1, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// The check of a whole packed file reads every data byte: content that the
// system refuses past the first block fails it, naming the entry and the
// cause, where seeking past the data sees the layout alone.
TEST_F(FaultTest, CheckReadsTheDataThrough) {
  Write("big.tvk", testing::PackedBytes({{"big", PatternBytes(3 * 1024 * 1024, 2)}}));
  {
    ContentRefusal refusal;
    const std::string reason = refusal.Start(Path("big.tvk"), 1);
    if (!reason.empty()) {
      const char* ci = std::getenv("CI");
      if (ci != nullptr && std::string(ci) == "true") FAIL() << "cannot refuse content: " << reason;
      GTEST_SKIP() << "cannot refuse a file's content here: " << reason;
    }
    EXPECT_NO_THROW(CheckPackedFile(Path("big.tvk"), {}, DataCheck::kSeek));
  }
  ContentRefusal refusal;
  ASSERT_EQ(refusal.Start(Path("big.tvk"), 1), "");
  try {
    CheckPackedFile(Path("big.tvk"));
    ADD_FAILURE() << "refused data passed the check";
  } catch (const ERefused& failure) {
    EXPECT_EQ(MessageWithCauses(failure),
              "Entry 1 'big' is damaged: I/O error " + std::to_string(EIO));
    EXPECT_EQ(failure.path(), Path("big.tvk"));
  }
}

}  // namespace
}  // namespace tarvok::fault
