// The panel's routes of the soundboard (clip list, clip files, clip actions)
// and of Equalizer APO's own programs.
#include <cmath>
#include <optional>

#include "audio/soundboard.h"
#include "core/services.h"
#include "games/library.h"
#include "os/files.h"
#include "server/routes.h"

namespace om {

// The body of every soundboard action; `sets` and `img` stay absent when the
// body leaves them out (or sends null), so an edit changes only what was sent.
struct SfxBody {
  std::string src, id, name;
  double sec = 0, start = 0, end = 0;
  bool loop = false;
  std::optional<std::vector<std::string>> sets;
  std::optional<std::string> img;
};

}  // namespace om

OM_FIELDS(om::SfxBody, OM_F(src), OM_F(id), OM_F(name), OM_F(sec), OM_F(start), OM_F(end), OM_F(loop), OM_F(sets),
          OM_F(img))

namespace om::http {

namespace {

Reply clipReply(const SfxClipOut& o) {
  if (!o.err.empty()) return jsonError(400, o.err);
  return jsonRecord(200, o.clip);
}

Reply errOrOk(const std::string& err) { return err.empty() ? jsonOk() : jsonError(400, err); }

Reply list(const Request&) {
  std::vector<SfxClip> clips = sfxListAll();
  JsonWriter w(JsonStyle{0, true});
  w.beginObject();
  w.key("clips");
  writeJson(w, clips);
  w.key("state");
  w.json(sfxState());
  w.endObject();
  return jsonFromWriter(200, w);
}

Reply file(const Request& r) {
  std::string id = r.param("id");
  if (!sfxValidID(id)) return notFound();
  std::string bytes;
  if (!os::readFile(os::joinPath(sfxDir(), id + ".wav"), bytes, 64u << 20)) return notFound();
  Reply rep;
  rep.headers = {{"Content-Type", "audio/wav"}, {"Cache-Control", "no-store"}};
  rep.body = std::move(bytes);
  return rep;
}

Reply action(const Request& r) {
  SfxBody b;
  decodeBody(r, b);  // a body that does not decode acts as an empty one
  const std::string& p = r.path;
  if (p == "/api/sfx/del") {
    sfxDelete(b.id);
    return jsonOk();
  }
  if (p == "/api/sfx/play") return errOrOk(sfxPlay(b.id, b.loop));
  if (p == "/api/sfx/trim") return clipReply(sfxTrim(b.id, b.name, b.start, b.end));
  if (p == "/api/sfx/clip") return clipReply(sfxClipRecord(b.sec >= 1 && b.sec <= 15 ? b.sec : 10));
  if (p == "/api/sfx/edit") return errOrOk(sfxEdit(b.id, b.sets, b.img));
  if (p == "/api/sfx/listen") {
    sfxListen(b.src);
    return jsonOk();
  }
  return notFound();
}

Reply eqSetup(const Request& r) {
  std::string what = r.param("do");
  std::string dir = eqDir();
  if (!dir.empty() && (what == "editor" || what == "configurator")) {
    std::string prog = dir.substr(0, dir.find_last_of("/\\"));
    runExe(os::joinPath(prog, what == "editor" ? "Editor.exe" : "Configurator.exe"), "", prog);
  }
  JsonWriter w(JsonStyle{0, true});
  w.beginObject();
  w.key("info");
  w.json(eqInfo());
  w.key("ok");
  w.boolean(true);
  w.endObject();
  return jsonFromWriter(200, w);
}

}  // namespace

void addSoundRoutes() {
  addRoute({"/api/sfx", kAnyMethod, 0, list});
  addRoute({"/api/sfx/file", kAnyMethod, 0, file});
  addRoute({"/api/sfx/", kPostOnly | kPrefix, 80000, action});
  addRoute({"/api/eq/setup", kPostOnly, 0, eqSetup});
}

}  // namespace om::http
