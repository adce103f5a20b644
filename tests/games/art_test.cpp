/*
 * Checks how game pictures are stored, fetched and chosen: the user's own pictures, program icons,
 * web art with its "none" marks, and the order in which gameArt tries them. Web requests go to a
 * FakeService that each test scripts through `reply`, and icon pixels come from the fake
 * platform's state. Tests start from fresh settings, so pictures cached by one don't answer for
 * another. The count in `asked` shows whether an answer came from disk or from the service.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include "base/png.h"
#include "core/store.h"
#include "os/files.h"
#include "fakeos.h"
#include "fakepc.h"
#include "games/art.h"
#include "games/library.h"

using namespace om;
namespace fs = std::filesystem;

namespace {

// FF D8 is how a JPEG starts, and the rest is filler. n must be at least 2, or the resize cuts the
// marker itself.
std::string jpegLike(size_t n) {
  std::string b = "\xFF\xD8";
  b.resize(n, 'j');
  return b;
}

// Counts the service's answers; `reply` decides each one.
struct FakeService {
  // Atomic because a fetch can run on another thread, as in OneFetchPerPictureAtATime.
  std::atomic<int> asked{0};
  std::function<std::pair<int, std::string>(const std::string&)> reply;
  std::string lastPath;
  // The installed function holds `this`, so it has to be taken out before the object goes away.
  ~FakeService() { setArtFetch(nullptr); }
  void install() {
    // `reply` is looked up at each request, so a test can swap it after install(). It must be set
    // before the first request: calling an empty std::function throws.
    setArtFetch([this](const std::string& path) {
      asked++;
      lastPath = path;
      return reply(path);
    });
  }
};

bool tmpLeft(const std::string& dir) {
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".tmp") != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(Art, CustomPictures) {
  fakepc::freshSettings();
  const std::string id = "steam:10";
  // Refused for its size: the 40 x 60 picture in PictureChains is accepted.
  EXPECT_EQ(setCustomArt(id, fakepc::png(20, 20)), "That isn't a picture Ombrel can use (PNG or JPG).");
  EXPECT_EQ(setCustomArt(id, "GIF89a...."), "That isn't a picture Ombrel can use (PNG or JPG).");
  EXPECT_EQ(setCustomArt(id, fakepc::png(8001, 40)), "That isn't a picture Ombrel can use (PNG or JPG).");
  std::string big = fakepc::png(64, 64);
  // 6 x 1048576 + 1 bytes, one over the limit. The zeros follow a valid PNG, so its header still
  // reads as a picture of allowed size.
  big.resize((6 << 20) + 1, '\0');
  EXPECT_EQ(setCustomArt(id, big), "That picture is too big (6 MB at most).");
  EXPECT_EQ(artCustom(id), "");

  std::string pic = fakepc::png(64, 96);
  EXPECT_EQ(setCustomArt(id, pic), "");
  std::string path = artCustom(id);
  EXPECT_EQ(path, artDir() + "/" + gid(id) + ".img");
  Picture p = readPicture(path);
  EXPECT_EQ(p.bytes, pic);
  // The stored name ends in .img for any format, so the type can't come from the extension.
  EXPECT_EQ(p.type, "image/png");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // A failed write keeps the old picture and leaves no temporary file.
  fakeos::failCall("renamePath");
  EXPECT_EQ(setCustomArt(id, fakepc::png(40, 40)), "Couldn't save the picture.");
  // The failure stays on until it is lifted, and the removal below should run on a working
  // platform.
  fakeos::failCall("renamePath", false);
  EXPECT_EQ(readPicture(path).bytes, pic);
  EXPECT_FALSE(tmpLeft(artDir()));

  // Empty bytes mean "remove the custom picture".
  EXPECT_EQ(setCustomArt(id, ""), "");
  EXPECT_EQ(artCustom(id), "");
  EXPECT_EQ(setCustomArt(id, ""), "");  // nothing to remove is fine
}

TEST(Art, IconPixels) {
  // BGRA in, RGBA out.
  std::vector<uint8_t> noAlpha = {10, 20, 30, 0, 0, 0, 0, 0};
  // Alpha is 0 in the whole image, as in icons without an alpha channel, so it is made up: the
  // coloured pixel becomes opaque, the black one stays clear.
  EXPECT_EQ(iconRGBA(noAlpha), (std::vector<uint8_t>{30, 20, 10, 255, 0, 0, 0, 0}));
  std::vector<uint8_t> semi = {64, 200, 0, 128, 1, 2, 3, 255, 9, 9, 9, 0};
  // With real alpha the colours are divided by it: 64 x 255 / 128 gives 127, and 200 x 255 / 128
  // would be 398, so it is held at 255. The pixel with alpha 0 is left as it is.
  EXPECT_EQ(iconRGBA(semi), (std::vector<uint8_t>{0, 255, 127, 128, 3, 2, 1, 255, 9, 9, 9, 0}));

  fakepc::freshSettings();
  std::string d = fakepc::tempDir("icon");
  fakepc::put(d + "/game.exe", "MZ");
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    fakeos::state().icons[d + "/game.exe"] = std::vector<uint8_t>(256 * 256 * 4, 0x80);
    // This one has pixels but no file on disk, so the empty answer below is due to the missing
    // file.
    fakeos::state().icons[d + "/gone.exe"] = std::vector<uint8_t>(256 * 256 * 4, 0x80);
  }
  std::string png = exeIconPNG(d + "/game.exe");
  int w = 0, h = 0;
  ASSERT_TRUE(imageSize(png, w, h));
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 256);
  EXPECT_EQ(exeIconPNG(d + "/gone.exe"), "");  // no such file
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    // With the pixels gone, a second drawing could not give the same picture.
    fakeos::state().icons.clear();
  }
  EXPECT_EQ(exeIconPNG(d + "/game.exe"), png);  // drawn once per path
}

TEST(Art, WebArtAndNoneMarks) {
  fakepc::freshSettings();
  FakeService svc;
  svc.reply = [](const std::string&) { return std::make_pair(200, std::string(800, 'x')); };
  svc.install();
  EXPECT_EQ(siteArt("", "cover"), "");
  // An empty name isn't worth a request.
  EXPECT_EQ(svc.asked, 0);
  EXPECT_EQ(siteArt("Half-Life 2", "cover"), "");  // too short: not kept
  EXPECT_EQ(svc.lastPath, "/api/app/art?t=cover&name=Half-Life%202");
  svc.reply = [](const std::string&) { return std::make_pair(200, std::string(5000, 'x')); };
  EXPECT_EQ(siteArt("Half-Life 2", "cover"), "");  // not a picture: not kept
  // The body is a usable picture, so only the status 500 can be the reason to drop it.
  svc.reply = [](const std::string&) { return std::make_pair(500, jpegLike(5000)); };
  EXPECT_EQ(siteArt("Half-Life 2", "cover"), "");  // a failure is not remembered
  // Three tries, three requests: none of the refused answers left a mark.
  EXPECT_EQ(svc.asked, 3);

  svc.reply = [](const std::string&) { return std::make_pair(404, std::string()); };
  EXPECT_EQ(siteArt("Half-Life 2", "cover"), "");
  // The file name is made from the title and the kind together, so a cover's mark says nothing
  // about a hero. An empty file is the mark for "none".
  std::string mark = artDir() + "/web2-" + gid("Half-Life 2|cover") + ".img";
  ASSERT_TRUE(fs::exists(mark));
  EXPECT_EQ(fs::file_size(mark), 0u);
  EXPECT_EQ(siteArt("half-life 2", "cover"), "");  // the mark answers for 72 hours
  EXPECT_EQ(svc.asked, 4);
  // The mark's age is its file time; 73 hours puts it one hour past its life.
  fs::last_write_time(mark, fs::file_time_type::clock::now() - std::chrono::hours(73));
  svc.reply = [](const std::string&) { return std::make_pair(200, jpegLike(5000)); };
  // The picture takes the place of the mark, under the same path.
  EXPECT_EQ(siteArt("Half-Life 2", "cover"), mark);
  EXPECT_EQ(svc.asked, 5);
  EXPECT_EQ(siteArt("Half-Life 2", "cover"), mark);  // stored pictures are never fetched again
  EXPECT_EQ(svc.asked, 5);
  EXPECT_EQ(readPicture(mark).type, "image/jpeg");
  EXPECT_FALSE(tmpLeft(artDir()));
}

TEST(Art, OneFetchPerPictureAtATime) {
  fakepc::freshSettings();
  std::promise<void> entered, release;
  auto releaseF = release.get_future().share();
  FakeService svc;
  svc.reply = [&](const std::string&) {
    // A second fetch would throw here, as a promise can be set only once.
    entered.set_value();
    releaseF.wait();
    return std::make_pair(200, jpegLike(2000));
  };
  svc.install();
  auto first = std::async(std::launch::async, [] { return siteArt("Portal", "hero"); });
  // Waits until the first call is inside the service, so the two calls overlap without relying on
  // timing.
  entered.get_future().wait();
  // Keep this an EXPECT: leaving the test here would hang in the destructor of `first`, whose task
  // still waits for `release`.
  EXPECT_EQ(siteArt("Portal", "hero"), "");  // in flight: answers none at once
  release.set_value();
  EXPECT_NE(first.get(), "");
  EXPECT_EQ(svc.asked, 1);
}

TEST(Art, PictureChains) {
  std::string root = fakepc::make();
  fakepc::freshSettings();
  update([&](Config& c) {
    c.games["named.exe"].name = "Named Game";
    c.games["plain.exe"].name = "plain.exe";
  });
  scanLibrary();
  FakeService svc;
  svc.reply = [](const std::string&) { return std::make_pair(404, std::string()); };
  svc.install();
  std::string cache = root + "/Steam/appcache/librarycache/";
  std::string tall;
  ASSERT_TRUE(om::os::readFile(cache + "10_library_600x900.jpg", tall));

  EXPECT_EQ(gameArt("steam:10", "cover").bytes, tall);
  // The file is named .jpg but holds a PNG; the type follows the content.
  EXPECT_EQ(gameArt("steam:10", "cover").type, "image/png");
  std::string mine = fakepc::png(40, 60);
  ASSERT_EQ(setCustomArt("steam:10", mine), "");
  EXPECT_EQ(gameArt("steam:10", "cover").bytes, mine);  // the user's own picture comes first
  EXPECT_EQ(gameArt("unknown:1", "cover").bytes, "");

  // No cover: web art (none here), then the logo.
  std::string logo;
  ASSERT_TRUE(om::os::readFile(root + "/D/XboxGames/Forza/Content/Assets/Logo.scale-400.png", logo));
  EXPECT_EQ(gameArt("xbox:Microsoft.ForzaHorizon5", "cover").bytes, logo);
  EXPECT_EQ(gameArt("xbox:Microsoft.Halo", "hero").bytes, "");  // never the icon as a hero
  EXPECT_EQ(gameArt("steam:70", "logo").bytes, "");            // no web or icon fallback for a logo

  // Web art when the service has a cover; the program icon last.
  svc.reply = [](const std::string&) { return std::make_pair(200, jpegLike(3000)); };
  EXPECT_EQ(gameArt("steam:31", "cover").bytes, jpegLike(3000));
  std::string diablo = root + "/Games/Diablo IV/Diablo IV.exe";
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    fakeos::state().icons[diablo] = std::vector<uint8_t>(256 * 256 * 4, 0xFF);
  }
  // The service still answers with a JPEG, so getting a PNG shows that an unknown kind goes to the
  // program icon.
  Picture icon = gameArt("reg:" + gid("Diablo IVDiablo IV"), "whatever");
  EXPECT_EQ(icon.type, "image/png");
  EXPECT_EQ(icon.bytes, exeIconPNG(diablo));
  svc.reply = [](const std::string&) { return std::make_pair(404, std::string()); };
  EXPECT_EQ(gameArt("reg:" + gid("Diablo IVDiablo IV"), "cover").bytes, icon.bytes);

  // Page-only entries by program name.
  EXPECT_EQ(gameArt("exe:plain.exe", "cover").bytes, "");
  ASSERT_EQ(setCustomArt("exe:plain.exe", mine), "");
  EXPECT_EQ(gameArt("exe:plain.exe", "cover").bytes, mine);
  EXPECT_EQ(gameArt("exe:plain.exe", "hero").bytes, "");
  // The new length tells this answer from the 3000-byte one above.
  svc.reply = [](const std::string&) { return std::make_pair(200, jpegLike(4000)); };
  EXPECT_EQ(gameArt("exe:named.exe", "hero").bytes, jpegLike(4000));
  EXPECT_EQ(gameArt("exe:named.exe", "icon").bytes, "");
}
