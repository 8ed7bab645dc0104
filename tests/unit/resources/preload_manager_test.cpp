// The background preloader's rules, with an injected frame rate and processor
// count: delay, frame-rate buffer, one texture per wake, groups, purges, stop.
#include "platform/resources/ResourcePreloadManager.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/files/FilePath.h"
#include "platform/os/Threads.h"
#include "platform/resources/ResourceManager.h"
#include "script/ScriptHost.h"
#include "support/FakeResourceBackend.h"
#include "support/LogRowCapture.h"

using Orrery::CResourceManager;
using Orrery::CResourcePreloadManager;
namespace fs = std::filesystem;

namespace {

constexpr int kWaitMs = 20000;  // only reached when the worker is broken

class PreloadTest : public ::testing::Test {
 protected:
  FakeResourceBackend fake;  // installed first, removed last
  std::unique_ptr<CResourceManager> rm = std::make_unique<CResourceManager>();
  float fps = 60.0f;

  std::unique_ptr<CResourcePreloadManager> Make(unsigned processors,
                                                uint32_t uploadBytes = CResourcePreloadManager::kUploadBytesPerUpdate) {
    CResourcePreloadManager::Options o;
    o.processors = processors;
    o.uploadBytesPerUpdate = uploadBytes;
    o.framesPerSecond = [this] { return fps; };
    o.resources = rm.get();
    return std::make_unique<CResourcePreloadManager>(o);
  }
  void TearDown() override { rm.reset(); }

  FakeResourceBackend::Texture* Made(const std::string& name) { return fake.Named(name); }
  // Drives the preloader until every group's files are kept.
  void LoadEverything(CResourcePreloadManager& p) {
    auto allKept = [&] {
      for (const auto& g : p.Groups())
        if (g.kept != g.files) return false;
      return true;
    };
    for (int i = 0; i < 1000 && !allKept(); ++i) {
      const uint64_t loaded = p.LoadCount();
      p.Update(1.0f);
      // Nothing for this thread to do: the worker is loading the next file.
      if (!p.HasUploadWork() && !allKept()) {
        ASSERT_TRUE(p.WaitForLoads(loaded + 1, kWaitMs));
      }
    }
    ASSERT_TRUE(allKept());
  }
};

// Pictures of 64 x 100 written 30 rows per Update.
constexpr int kBandRows = 30;
constexpr uint32_t kBandBytes = 64 * 4 * kBandRows;

}  // namespace

TEST_F(PreloadTest, OneProcessorStartsNothingButKeepsItsLists) {
  auto p = Make(1);
  EXPECT_FALSE(p->HasWorker());
  p->PreloadTextures("Data\\Level1", {"a.png", "b.png"});
  p->PreloadTextures("data/level2", {});  // an empty list records nothing
  p->SetFPSBufferSize(0);
  p->ResetLoadDelay();
  for (int i = 0; i < 100; ++i) p->Update(0.1f);
  EXPECT_TRUE(fake.prepared.empty());
  ASSERT_EQ(p->Groups().size(), 1u);
  EXPECT_EQ(p->Groups()[0].name, "data\\level1");
  for (int i = 0; i < 5; ++i) p->Purge();
  EXPECT_TRUE(p->Groups().empty());
  EXPECT_EQ(fake.Loads("a.png"), 0);
}

TEST_F(PreloadTest, GroupsRenewAndPurgeAfterTheSetDistance) {
  auto p = Make(1);
  p->PreloadTextures("Data/Level1", {"a.png"});
  p->PreloadTextures("DATA\\LEVEL1", {"other.png", "more.png"});  // renews, list ignored
  ASSERT_EQ(p->Groups().size(), 1u);
  EXPECT_EQ(p->Groups()[0].files, 1);

  // Built once for its own folder, the group lives through three more level
  // constructions and goes at the fourth.
  p->OnLevelScreenBuilt("data/level1");
  EXPECT_EQ(p->Groups()[0].distance, 1);
  EXPECT_FLOAT_EQ(p->GetDelay(), CResourcePreloadManager::kStartDelay);
  EXPECT_TRUE(p->IsPending());
  for (int i = 0; i < 3; ++i) p->OnLevelScreenBuilt("data/level2");
  ASSERT_EQ(p->Groups().size(), 1u);
  EXPECT_EQ(p->Groups()[0].distance, 4);
  p->OnLevelScreenBuilt("data/level2");
  EXPECT_TRUE(p->Groups().empty());

  p->SetDistanceToPurge(0);
  EXPECT_EQ(p->GetDistanceToPurge(), 1u);
  p->PreloadTextures("x", {"x.png"});
  p->Purge();
  EXPECT_EQ(p->Groups().size(), 1u);
  p->RequestGroup("X");
  p->RequestGroup("unknown");  // nothing
  p->Purge();
  EXPECT_EQ(p->Groups().size(), 1u);
  p->Purge();
  EXPECT_TRUE(p->Groups().empty());
}

TEST_F(PreloadTest, WorkerIsWokenOnlyAfterTheDelayAndWithAGoodFrameRate) {
  auto p = Make(1);  // no worker: pending stays set, so every good frame wakes
  p->ResetLoadDelay();
  p->Update(1.0f);
  p->Update(2.0f);  // the delay is exactly 0, not below: no test yet
  EXPECT_EQ(p->WakeCount(), 0u);

  struct Case {
    const char* what;
    std::vector<float> samples;  // the rates of the ten frames before the test
    bool woken;
  };
  const Case cases[] = {
      {"ten samples of 60", std::vector<float>(10, 60.0f), true},
      {"average 60, newest 45", {62, 62, 62, 62, 62, 62, 62, 62, 62, 45}, false},
      {"average 40 is not above 40", std::vector<float>(10, 40.0f), false},
      {"newest 46 is above 45", {60, 60, 60, 60, 60, 60, 60, 60, 60, 46}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rate is tested only in frames whose delay has run out: the ten
    // samples go in while a delay runs.
    p->SetThreadResourceLoadDelay(1.0f);
    for (float s : c.samples) {
      fps = s;
      p->Update(0.01f);
    }
    const uint64_t before = p->WakeCount();
    p->SetThreadResourceLoadDelay(0.0f);
    fps = 0.0f;
    p->Update(0.01f);
    EXPECT_EQ(p->WakeCount() - before, c.woken ? 1u : 0u);
  }

  // A good result empties the buffer: the next one needs ten new samples.
  fps = 60.0f;
  p->SetThreadResourceLoadDelay(1.0f);
  for (int i = 0; i < 10; ++i) p->Update(0.01f);
  p->SetThreadResourceLoadDelay(0.0f);
  const uint64_t before = p->WakeCount();
  p->Update(0.01f);
  EXPECT_EQ(p->WakeCount(), before + 1);
  for (int i = 0; i < 9; ++i) p->Update(0.01f);  // tested with 1..9 samples
  EXPECT_EQ(p->WakeCount(), before + 1);
  p->Update(0.01f);  // ten new samples
  EXPECT_EQ(p->WakeCount(), before + 2);

  // Without a buffer every frame whose delay ran out wakes it.
  p->SetFPSBufferSize(0);
  fps = 1.0f;
  for (int i = 0; i < 5; ++i) p->Update(0.01f);
  EXPECT_EQ(p->WakeCount(), before + 7);
}

TEST_F(PreloadTest, OneTexturePerWakeDecodedOnTheWorkerAndMadeOnTheMainThread) {
  auto p = Make(2);
  ASSERT_TRUE(p->HasWorker());
  p->SetFPSBufferSize(0);
  p->PreloadTextures("level", {"a.png", "b.png"});
  p->PreloadTextures("level2", {"c.png"});
  p->Update(10.0f);  // nothing before ResetLoadDelay
  EXPECT_EQ(p->WakeCount(), 0u);
  p->ResetLoadDelay();
  p->Update(3.0f);
  EXPECT_EQ(p->WakeCount(), 0u);
  p->Update(0.01f);
  EXPECT_EQ(p->WakeCount(), 1u);
  ASSERT_TRUE(p->WaitForLoads(1, kWaitMs));
  // The worker has set the gap and cannot load again before it runs out.
  EXPECT_FLOAT_EQ(p->GetDelay(), CResourcePreloadManager::kLoadGap);
  EXPECT_EQ(p->LoadCount(), 1u);
  EXPECT_EQ(rm->GetTextureRefCount("a.png"), -1);  // decoded, not yet a texture

  p->Update(0.25f);                               // makes the texture; 0.05 s of the gap left
  EXPECT_EQ(rm->GetTextureRefCount("a.png"), 1);  // the keep reference
  EXPECT_EQ(p->WakeCount(), 1u);
  p->Update(0.25f);
  EXPECT_EQ(p->WakeCount(), 2u);
  ASSERT_TRUE(p->WaitForLoads(2, kWaitMs));
  p->Update(0.5f);
  ASSERT_TRUE(p->WaitForLoads(3, kWaitMs));  // the second group's file
  p->Update(0.5f);                           // a wake that finds nothing to load loads nothing
  for (const auto& g : p->Groups()) EXPECT_EQ(g.kept, g.files) << g.name;
  EXPECT_EQ(p->LoadCount(), 3u);

  std::lock_guard<std::mutex> g(fake.mutex);
  EXPECT_EQ(fake.prepared, (std::vector<std::string>{"a.png", "b.png", "c.png"}));
  ASSERT_EQ(fake.uploadThreads.size(), 1u);
  EXPECT_EQ(*fake.uploadThreads.begin(), std::this_thread::get_id());
  ASSERT_EQ(fake.prepareThreads.size(), 1u);
  EXPECT_NE(*fake.prepareThreads.begin(), std::this_thread::get_id());
}

// Before: under an address-space limit the worker's thread could not get its
// stack and the constructor's std::thread threw: an abort at every start. Now
// the main thread does the worker's work in Update, in the same steps (one
// picture per wake, after the delay and with a good frame rate), and a Warning
// row says so.
TEST_F(PreloadTest, WithoutItsThreadThePicturesLoadOnTheMainThreadInTheSameSteps) {
  testsupport::LogRowCapture rows;
  lux::os::LimitThreadStartsForTests(0);
  auto p = Make(2);
  lux::os::LimitThreadStartsForTests(-1);
  EXPECT_FALSE(p->HasWorker());
  EXPECT_TRUE(p->LoadsOnMainThread());
  testsupport::ExpectThreadRefusedRow(rows.Taken(), "Preloader", "its pictures are loaded on the main thread");
  EXPECT_NE(rows.Taken()[0].find("Resource temporarily unavailable); "), std::string::npos) << rows.Taken()[0];

  p->SetFPSBufferSize(0);
  p->PreloadTextures("level", {"a.png", "b.png"});
  p->ResetLoadDelay();
  p->Update(3.0f);
  EXPECT_EQ(p->LoadCount(), 0u);
  p->Update(0.01f);  // the delay has run out: one picture, decoded and made now
  EXPECT_EQ(p->LoadCount(), 1u);
  EXPECT_EQ(rm->GetTextureRefCount("a.png"), 1);
  EXPECT_FLOAT_EQ(p->GetDelay(), CResourcePreloadManager::kLoadGap);
  p->Update(0.25f);  // the gap has not run out
  EXPECT_EQ(p->LoadCount(), 1u);
  p->SetFPSBufferSize(10);  // a frame rate not yet measured loads nothing
  p->Update(0.25f);
  EXPECT_EQ(p->LoadCount(), 1u);
  p->SetFPSBufferSize(0);
  p->Update(0.01f);
  EXPECT_EQ(p->LoadCount(), 2u);
  EXPECT_EQ(rm->GetTextureRefCount("b.png"), 1);
  p->Update(1.0f);  // nothing left
  EXPECT_EQ(p->LoadCount(), 2u);
  {
    std::lock_guard<std::mutex> g(fake.mutex);
    EXPECT_EQ(fake.prepared, (std::vector<std::string>{"a.png", "b.png"}));
    ASSERT_EQ(fake.prepareThreads.size(), 1u);
    EXPECT_EQ(*fake.prepareThreads.begin(), std::this_thread::get_id());
  }
  // Purged as ever; the shut-down has no thread to wait for.
  for (int i = 0; i < 5; ++i) p->Purge();
  EXPECT_EQ(rm->GetTextureRefCount("a.png"), -1);
  p->Shutdown();
  EXPECT_EQ(rows.Taken().size(), 1u);
}

TEST_F(PreloadTest, LargePicturesBecomeTexturesBandByBandAndOnlyWhenWhole) {
  fake.stepUploads = true;
  fake.pictureSizes = {{"big1.png", {64, 100}}, {"big2.png", {64, 100}}, {"small.png", {8, 8}}};
  auto p = Make(2, kBandBytes);
  p->SetFPSBufferSize(0);
  p->PreloadTextures("level", {"big1.png", "big2.png", "small.png"});
  p->ResetLoadDelay();
  p->SetThreadResourceLoadDelay(0.0f);
  p->Update(1.0f);
  ASSERT_TRUE(p->WaitForLoads(1, kWaitMs));
  EXPECT_FALSE(p->IsWritingTexture());
  p->Update(1.0f);  // makes the texture, writes nothing yet
  ASSERT_NE(Made("big1.png"), nullptr);
  EXPECT_EQ(Made("big1.png")->rowsWritten, 0);
  EXPECT_TRUE(p->IsWritingTexture());
  ASSERT_TRUE(p->WaitForLoads(2, kWaitMs));  // decodes the next one meanwhile

  for (int band = 1; band <= 3; ++band) {
    SCOPED_TRACE(band);
    p->Update(1.0f);
    FakeResourceBackend::Texture* t = Made("big1.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rowsWritten, band * kBandRows);
    EXPECT_FALSE(t->finished);
    // Nobody can have the texture before its last row is written.
    EXPECT_EQ(rm->GetTextureRefCount("big1.png"), -1);
    EXPECT_TRUE(rm->FindTexture("big1.png").IsEmpty());
    EXPECT_TRUE(p->HasUploadWork());
    // ... but runs no further ahead while the decoded picture waits.
    EXPECT_EQ(p->WakeCount(), 2u);
  }
  p->Update(1.0f);
  FakeResourceBackend::Texture* t = Made("big1.png");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rowsWritten, 100);
  EXPECT_TRUE(t->finished);
  EXPECT_EQ(t->pixels[size_t(99) * 64], 99u);  // the last row's pixels
  EXPECT_EQ(rm->GetTextureRefCount("big1.png"), 1);
  EXPECT_EQ(reinterpret_cast<FakeResourceBackend::Texture*>(rm->FindTexture("big1.png").Get()), t);
  EXPECT_FALSE(p->IsWritingTexture());  // finished

  LoadEverything(*p);
  EXPECT_EQ(Made("big2.png")->rowsWritten, 100);
  EXPECT_EQ(Made("small.png")->rowsWritten, -1);  // small enough to be made in one go
  EXPECT_EQ(p->LoadCount(), 3u);
  std::lock_guard<std::mutex> g(fake.mutex);
  ASSERT_EQ(fake.uploadThreads.size(), 1u);
  EXPECT_EQ(*fake.uploadThreads.begin(), std::this_thread::get_id());
}

TEST_F(PreloadTest, TheWorkerFreesFinishedPicturesButLoadsOnlyWhenWoken) {
  fake.stepUploads = true;
  fake.pictureSizes = {{"big1.png", {64, 100}}, {"big2.png", {64, 100}}};
  auto p = Make(2, kBandBytes);
  p->SetFPSBufferSize(0);
  p->PreloadTextures("level", {"big1.png", "big2.png"});
  p->ResetLoadDelay();
  p->SetThreadResourceLoadDelay(0.0f);
  p->Update(1.0f);
  ASSERT_TRUE(p->WaitForLoads(1, kWaitMs));
  // From now on the frame rate is too low: the delay runs out, nothing wakes.
  fps = 10.0f;
  p->SetFPSBufferSize(10);
  for (int i = 0; i < 10 && p->Groups()[0].kept == 0; ++i) p->Update(1.0f);
  ASSERT_EQ(p->Groups()[0].kept, 1);
  // The finished picture goes to the worker to be freed; that is no wake.
  ASSERT_TRUE(p->WaitForFreed(kWaitMs));
  EXPECT_TRUE(p->IsPending());
  EXPECT_EQ(p->LoadCount(), 1u);
  EXPECT_EQ(p->WakeCount(), 1u);
  EXPECT_FLOAT_EQ(p->GetDelay(), 0.0f);
}

TEST_F(PreloadTest, APictureBeingMadeIsNeverHandedOutWhateverComesBetween) {
  fake.stepUploads = true;
  enum class Between { Purge, Shutdown, LevelAsksForIt };
  for (Between between : {Between::Purge, Between::Shutdown, Between::LevelAsksForIt}) {
    const std::string name = "between" + std::to_string(int(between)) + ".png";
    SCOPED_TRACE(name);
    fake.pictureSizes[name] = {64, 100};
    const size_t liveBefore = fake.LiveTextures();
    auto p = Make(2, kBandBytes);
    p->SetFPSBufferSize(0);
    p->SetDistanceToPurge(1);
    p->PreloadTextures("level", {name});
    p->ResetLoadDelay();
    p->SetThreadResourceLoadDelay(0.0f);
    p->Update(1.0f);
    ASSERT_TRUE(p->WaitForLoads(1, kWaitMs));
    p->Update(1.0f);  // makes the texture
    p->Update(1.0f);  // the first band
    ASSERT_NE(Made(name), nullptr);
    ASSERT_EQ(Made(name)->rowsWritten, kBandRows);

    switch (between) {
      case Between::Purge:
        p->Purge();
        p->Purge();
        EXPECT_TRUE(p->Groups().empty());
        break;
      case Between::Shutdown: p->Shutdown(); break;
      case Between::LevelAsksForIt: {
        // The manager loads it itself; the finished upload then only adds the keep.
        auto handle = rm->GetTexture(name);
        luxTexture* loaded = handle.Get();
        ASSERT_NE(loaded, nullptr);
        for (int i = 0; i < 10; ++i) p->Update(1.0f);
        EXPECT_EQ(rm->GetTextureRefCount(name), 2);  // the handle and the keep
        EXPECT_EQ(rm->FindTexture(name).Get(), loaded);
        EXPECT_EQ(fake.LiveTextures(), liveBefore + 1);  // the upload's texture was freed
        p->Purge();
        p->Purge();
        EXPECT_EQ(rm->GetTextureRefCount(name), 1);
        break;
      }
    }
    for (int i = 0; i < 10; ++i) p->Update(1.0f);
    // The half-made texture was freed and never reached the manager.
    EXPECT_EQ(rm->GetTextureRefCount(name), -1);
    EXPECT_EQ(fake.LiveTextures(), liveBefore);
    p.reset();
    EXPECT_EQ(fake.badFrees, 0);
  }
}

TEST_F(PreloadTest, PurgeGivesTexturesBackButHandlesKeepThem) {
  auto p = Make(2);
  p->SetFPSBufferSize(0);
  p->SetDistanceToPurge(1);
  fake.failing.insert("broken.png");
  p->PreloadTextures("level", {"kept.png", "broken.png"});
  p->ResetLoadDelay();
  p->SetThreadResourceLoadDelay(0.0f);
  p->Update(0.01f);
  ASSERT_TRUE(p->WaitForLoads(1, kWaitMs));
  p->Update(1.0f);
  ASSERT_TRUE(p->WaitForLoads(2, kWaitMs));
  p->Update(1.0f);
  // A file that cannot be loaded still counts as loaded and is kept as a failure.
  EXPECT_EQ(p->Groups()[0].kept, 2);
  EXPECT_EQ(rm->GetTextureRefCount("broken.png"), 1);
  {
    auto handle = rm->GetTexture("KEPT.png");  // the level uses it
    EXPECT_EQ(rm->GetTextureRefCount("kept.png"), 2);
    p->Purge();
    p->Purge();
    EXPECT_TRUE(p->Groups().empty());
    EXPECT_EQ(rm->GetTextureRefCount("kept.png"), 1);
    EXPECT_NE(handle.Get(), nullptr);
    EXPECT_EQ(rm->GetTextureRefCount("broken.png"), -1);
  }
  EXPECT_EQ(rm->GetTextureRefCount("kept.png"), -1);
  EXPECT_EQ(fake.badFrees, 0);
}

TEST_F(PreloadTest, StopEndsAWaitingWorkerAtOnceAndALoadingOneAfterItsLoad) {
  {
    auto p = Make(2);
    p->Shutdown();  // waiting: ends at once
    EXPECT_FALSE(p->HasWorker());
  }
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, released = false;
  fake.prepareGate = [&](const std::string&) {
    std::unique_lock<std::mutex> l(m);
    entered = true;
    cv.notify_all();
    cv.wait(l, [&] { return released; });
  };
  auto p = Make(2);
  p->SetFPSBufferSize(0);
  p->PreloadTextures("level", {"a.png", "b.png"});
  p->ResetLoadDelay();
  p->SetThreadResourceLoadDelay(0.0f);
  p->Update(0.01f);
  {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return entered; });
  }
  p->Stop();         // returns at once: the worker decodes without the preloader's lock
  p->Update(0.01f);  // and the main thread's frame does not wait for it either
  {
    std::lock_guard<std::mutex> l(m);
    released = true;
  }
  cv.notify_all();
  p->Shutdown();
  EXPECT_EQ(p->LoadCount(), 1u);
  fake.prepareGate = nullptr;
}

// Marks, when the thread that made it ends, that it has ended.
struct SThreadEndMark {
  std::atomic<bool>* ended = nullptr;
  ~SThreadEndMark() {
    if (ended) ended->store(true);
  }
};

// The destructor stops the worker and waits for it: a load in progress ends
// before the destructor returns, the worker thread has ended when it returns,
// and nothing more is loaded.
TEST_F(PreloadTest, DestructorStopsAndJoinsTheWorker) {
  std::mutex m;
  std::condition_variable cv;
  bool entered = false, released = false;
  std::atomic<bool> loadEnded{false}, workerEnded{false};
  fake.prepareGate = [&](const std::string&) {
    thread_local SThreadEndMark mark;
    mark.ended = &workerEnded;
    std::unique_lock<std::mutex> l(m);
    entered = true;
    cv.notify_all();
    cv.wait(l, [&] { return released; });
    loadEnded = true;
  };
  auto p = Make(2);
  p->SetFPSBufferSize(0);
  p->PreloadTextures("level", {"a.png", "b.png"});
  p->ResetLoadDelay();
  p->SetThreadResourceLoadDelay(0.0f);
  p->Update(0.01f);
  {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return entered; });
  }
  // The load is let go of while (or before) the destructor runs.
  std::thread releaser([&] {
    std::lock_guard<std::mutex> l(m);
    released = true;
    cv.notify_all();
  });
  p.reset();
  EXPECT_TRUE(loadEnded.load());
  EXPECT_TRUE(workerEnded.load());
  releaser.join();
  {
    std::lock_guard<std::mutex> l(fake.mutex);
    EXPECT_EQ(fake.prepared, std::vector<std::string>{"a.png"});
  }
  fake.prepareGate = nullptr;
}

// Starting the worker leaves the calling (main) thread's priority as it was
// (raising it would need privileges a game has not, and would let a busy frame
// loop starve the rest of the desktop); the worker runs at idle priority.
TEST_F(PreloadTest, TheWorkerRunsAtIdlePriorityAndTheMainThreadsIsUnchanged) {
  const int policyBefore = sched_getscheduler(0);
  errno = 0;
  const int niceBefore = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  ASSERT_EQ(0, errno);
  std::mutex m;
  int workerPolicy = -1, workerNice = 0;
  fake.prepareGate = [&](const std::string&) {
    std::lock_guard<std::mutex> l(m);
    workerPolicy = sched_getscheduler(0);
    workerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  };
  auto p = Make(2);
  ASSERT_TRUE(p->HasWorker());
  p->SetFPSBufferSize(0);
  p->PreloadTextures("level", {"a.png"});
  p->ResetLoadDelay();
  p->SetThreadResourceLoadDelay(0.0f);
  const uint64_t loaded = p->LoadCount();
  p->Update(0.01f);
  ASSERT_TRUE(p->WaitForLoads(loaded + 1, kWaitMs));
  EXPECT_EQ(policyBefore, sched_getscheduler(0));
  EXPECT_EQ(niceBefore, getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))));
  {
    std::lock_guard<std::mutex> l(m);
    EXPECT_TRUE(workerPolicy == SCHED_IDLE || workerNice == 19) << workerPolicy << " " << workerNice;
  }
  p.reset();
  fake.prepareGate = nullptr;
}

TEST(PreloadParseFolder, PicturesBelowTheirLimitsLowerCasedWithBackslashes) {
  char tmpl[] = "/tmp/preload_XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  auto write = [](const fs::path& p, size_t bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
  };
  write(dir / "Big.PNG", 400000);
  write(dir / "photo.jpeg", 350000);
  write(dir / "Sub" / "Tiny.dds", 100);
  write(dir / "limit.png", 500000);  // exactly the limit: skipped
  write(dir / "notes.txt", 10);
  {
    std::ofstream(dir / "huge.png");
    fs::resize_file(dir / "huge.png", (uintmax_t(1) << 32) + 1);  // sparse
  }
  FakeResourceBackend fake;
  CResourceManager rm;
  CResourcePreloadManager::Options o;
  o.processors = 1;
  o.resources = &rm;
  CResourcePreloadManager p(o);
  p.SetMaxSizePNG(UINT32_MAX);
  p.SetMaxSizePNG(500000);
  auto list = p.ParseFolder(dir.string());
  std::sort(list.begin(), list.end());
  std::vector<std::string> expected = {NormalizeFilePath((dir / "Big.PNG").string()),
                                       NormalizeFilePath((dir / "Sub" / "Tiny.dds").string())};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(list, expected);
  EXPECT_NE(expected[0].find('\\'), std::string::npos);

  // A file of 4 GiB and more is skipped, not an error.
  p.SetMaxSizePNG(UINT32_MAX);
  list = p.ParseFolder(dir.string());
  for (const auto& f : list) EXPECT_EQ(f.find("huge"), std::string::npos) << f;
  EXPECT_EQ(list.size(), 3u);  // Big, limit, Tiny

  EXPECT_TRUE(p.ParseFolder("").empty());
  EXPECT_TRUE(p.ParseFolder((dir / "missing").string()).empty());
  fs::remove_all(dir);
}

TEST(PreloadScript, TheGlobalTheClassAndTheFunction) {
  CResourcePreloadManager* p = CResourcePreloadManager::GetPreloadManager();
  ASSERT_EQ(p, CResourcePreloadManager::InstanceIfCreated());
  CScriptHost& host = CScriptHost::Instance();
  EXPECT_TRUE(
      host.DoString("assert(IsPreloadManagerEnabled() == true)\n"
                    "local m = GResourcePreloadManager\n"
                    "assert(m:ParseFolder(''):size() == 0)\n"
                    "local v = vector_string() v:push_back('Data\\\\Pic.png')\n"
                    "m:PreloadTextures('Scripted\\\\Group', v)\n"
                    "m:SetDistanceToPurge(0) m:SetFPSThrashold(30) m:SetFPSBufferSize(4)\n"
                    "m:SetMaxSizePNG(1) m:SetMaxSizeJPG(1) m:SetMaxSizeDDS(1) m:SetThreadResourceLoadDelay(2.5)\n"));
  ASSERT_EQ(p->Groups().size(), 1u);
  EXPECT_EQ(p->Groups()[0].name, "scripted\\group");
  EXPECT_EQ(p->GetDistanceToPurge(), 1u);
  EXPECT_EQ(p->GetFPSThreshold(), 30);
  EXPECT_EQ(p->GetFPSBufferSize(), 4u);
  EXPECT_FLOAT_EQ(p->GetDelay(), 2.5f);
  p->Purge();
  p->Purge();
  EXPECT_TRUE(p->Groups().empty());
}
