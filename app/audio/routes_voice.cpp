// The panel's routes of the voice changer: devices and live state, the try-it
// window and the pitch calibration.
#include "audio/voiceengine.h"
#include "audio/voicefx.h"
#include "core/services.h"
#include "core/store.h"
#include "server/routes.h"

namespace om {

struct VoiceTestBody {
  double sec = 0;
};

}  // namespace om

OM_FIELDS(om::VoiceTestBody, OM_F(sec))

namespace om::http {

namespace {

Reply overview(const Request&) {
  VoiceDevices d = voiceDevices();
  bool cable = false;
  for (const VDev& o : d.outs) cable = cable || o.cable;
  JsonWriter w(JsonStyle{0, true});
  w.beginObject();
  w.key("presets");
  writeJson(w, voicePresets);
  w.key("ins");
  writeJson(w, d.ins);
  w.key("outs");
  writeJson(w, d.outs);
  w.key("cable");
  w.boolean(cable);
  w.key("state");
  w.json(voiceState());
  w.endObject();
  return jsonFromWriter(200, w);
}

Reply calib(const Request& r) {
  if (r.method == "POST") {
    voiceCalibrate();
    return jsonOk();
  }
  CalibResult c = voiceCalibResult();
  if (c.done && c.hz > 0) update([&](Config& cfg) { cfg.voice.calib = c.hz; });
  JsonWriter w(JsonStyle{0, true});
  w.beginObject();
  w.key("done");
  w.boolean(c.done);
  w.key("hz");
  w.number(c.hz);
  w.endObject();
  return jsonFromWriter(200, w);
}

Reply test(const Request& r) {
  VoiceTestBody b;
  decodeBody(r, b);  // a body that does not decode ends a running test
  // Only whole seconds in 0..120 are taken; anything else (NaN too) ends the test.
  voiceTest(b.sec >= 0 && b.sec <= 120 && b.sec == double(int(b.sec)) ? int(b.sec) : 0);
  return jsonOk();
}

}  // namespace

void addVoiceRoutes() {
  addRoute({"/api/voice", kAnyMethod, 0, overview});
  addRoute({"/api/voice/state", kAnyMethod, 0, [](const Request&) { return jsonOut(200, voiceState()); }});
  addRoute({"/api/voice/calib", kAnyMethod, 0, calib});
  addRoute({"/api/voice/test", kPostOnly, 1000, test});
}

}  // namespace om::http
