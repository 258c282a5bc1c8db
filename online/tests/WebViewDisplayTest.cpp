// The web view's test window on a real X server over the desktop's web toolkit: the page of a local
// server shows the kit's own picture of a drawing exactly, and what a person types into the page
// reaches the server together with the script bridge's answers.
#include <gtest/gtest.h>
#include <json/value.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/DeviceInfo.h"
#include "app/StringHelpers.h"
#include "online/WebViewBase.h"
#include "online/tests/CloudTestServer.h"
#include "platform/core/Process.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/win/testing/XvfbSession.h"

namespace {

namespace fs = std::filesystem;
using np::xtest::kXdotool;
using np::xtest::kXvfb;

constexpr int kPictureWidth = 600;
constexpr int kPictureHeight = 400;

bool ReadPicture(const fs::path& file, np::gdi::DecodedImage& image) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    return !bytes.empty() && np::gdi::DecodeImage(bytes.data(), bytes.size(), image) == np::gdi::ImageStatus::Ok;
}

bool Ink(std::uint32_t argb) {
    return ((argb >> 16) & 0xFF) + ((argb >> 8) & 0xFF) + (argb & 0xFF) < 3 * 235;
}

bool Near(std::uint32_t a, std::uint32_t b) {
    int sum = 0;
    for (int shift : {0, 8, 16}) {
        sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    }
    return sum < 60;
}

// Of the ink of one picture, the share found in the other at the same place (within a pixel).
double InkFound(const np::gdi::DecodedImage& from, const np::gdi::DecodedImage& in) {
    int ink = 0;
    int found = 0;
    for (int y = 0; y < from.height; ++y) {
        for (int x = 0; x < from.width; ++x) {
            const std::uint32_t p = from.pixels[static_cast<std::size_t>(y * from.width + x)];
            if (!Ink(p)) {
                continue;
            }
            ++ink;
            bool hit = false;
            for (int dy = -1; dy <= 1 && !hit; ++dy) {
                for (int dx = -1; dx <= 1 && !hit; ++dx) {
                    const int xx = x + dx;
                    const int yy = y + dy;
                    hit = xx >= 0 && yy >= 0 && xx < in.width && yy < in.height &&
                          Near(p, in.pixels[static_cast<std::size_t>(yy * in.width + xx)]);
                }
            }
            found += hit;
        }
    }
    return ink ? static_cast<double>(found) / ink : 0.0;
}

class WebViewDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        if (!np::xtest::ProgramInstalled(kXvfb) || !np::xtest::ProgramInstalled(kXdotool) ||
            !np::xtest::ProgramInstalled("/usr/bin/import")) {
            GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
        }
        if (!m_server.Start("1280x800x24")) {
            GTEST_SKIP() << "Xvfb did not start";
        }
        m_display = m_server.DisplayName();
        m_dir = fs::temp_directory_path() / ("np_webdisplay_" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "home");
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name, old ? old : "");
            ::setenv(name, (m_dir / "home").c_str(), 1);
        }
        ::setenv("NP_REGISTRY_DIR", (m_dir / "home").c_str(), 1);
    }
    void TearDown() override {
        np::xtest::StopChild(m_demo);
        np::xtest::CloseReading(m_out);
        m_server.Stop();
        for (const auto& [name, value] : m_saved) {
            value.empty() ? ::unsetenv(name.c_str()) : ::setenv(name.c_str(), value.c_str(), 1);
        }
        ::unsetenv("NP_REGISTRY_DIR");
        fs::remove_all(m_dir);
    }

    np::xtest::XvfbServer m_server;
    std::string m_display;
    fs::path m_dir;
    std::vector<std::pair<std::string, std::string>> m_saved;
    pid_t m_demo = -1;
    int m_out = -1;
    std::string m_buffer;
};

TEST_F(WebViewDisplay, PageShowsTheDrawingsPictureAndTypedTextReachesTheServer) {
    // The kit's own picture of a copy of a drawing.
    fs::copy_file(fs::path(NP_TEST_DATA_DIR) / "drawings" / "example_2018.dwg", m_dir / "copy.dwg");
    ASSERT_TRUE(np::xtest::RunTool({NP_KIT_RENDER_TOOL, (m_dir / "copy.dwg").string(), (m_dir / "drawing.png").string(),
                                    std::to_string(kPictureWidth), std::to_string(kPictureHeight), "--white"},
                                   ""));
    np::gdi::DecodedImage reference;
    ASSERT_TRUE(ReadPicture(m_dir / "drawing.png", reference));

    std::ofstream(m_dir / "page.html") << R"(<!DOCTYPE html><html><body style="margin:0;background:#eef4ee">
<img src="/drawing.png" width="600" height="400" style="display:block">
<input id="t" style="font-size:18px;width:300px">
<script>
let events = [];
const heard = (e) => { events.push(e); fetch('/event', {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify({e: e})}); };
window.addEventListener('blur', () => heard('blur'));
window.addEventListener('focus', () => heard('focus'));
document.getElementById('t').addEventListener('input', (e) => fetch('/value', {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify({v: e.target.value})}));
document.getElementById('t').addEventListener('keydown', async (e) => {
  if (e.key !== 'Enter') return;
  const r = {text: e.target.value, events: events.join(','), mid: await getMID2(), os: await getOS(), harlo: String(await getHarloToken())};
  try { await onLoginResult('1'); r.login = 'resolved'; } catch (x) { r.login = 'rejected'; }
  fetch('/typed', {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(r)});
});
</script></body></html>)";
    Json::Value script;
    script["/page.html"].append(Reply(200, "@file:" + (m_dir / "page.html").string()));
    script["/drawing.png"].append(Reply(200, "@file:" + (m_dir / "drawing.png").string()));
    script["/typed"].append(Reply(200, "ok"));
    script["/event"].append(Reply(200, "ok"));
    script["/value"].append(Reply(200, "ok"));
    CloudTestServer server(m_dir / "server", script);
    ASSERT_GT(server.Port(), 0);

    m_demo = np::xtest::SpawnReading({NP_WEBVIEW_DEMO, NP_WEBENGINE_DIR, server.Base() + "/page.html", NP_ONLINE_SKIN},
                                     m_display, &m_out);
    ASSERT_GT(m_demo, 0);
    std::string line;
    ASSERT_TRUE(np::xtest::WaitForLine(m_out, m_buffer, "page ", 30000, &line)) << m_buffer;
    RECT page{};
    std::istringstream(line.substr(5)) >> page.left >> page.top >> page.right >> page.bottom;
    ASSERT_TRUE(np::xtest::WaitForLine(m_out, m_buffer, "engine ", 5000, &line));
    EXPECT_EQ(line, "engine edge");

    // The container's top left shows the picture as the kit drew it.
    const fs::path shot = m_dir / "shot.png";
    double recall = 0;
    double precision = 0;
    np::xtest::PollUntil(
        [&] {
            const std::string crop = std::to_string(kPictureWidth) + "x" + std::to_string(kPictureHeight) + "+" +
                                     std::to_string(page.left) + "+" + std::to_string(page.top);
            np::gdi::DecodedImage seen;
            if (!np::xtest::RunTool({"/usr/bin/import", "-window", "root", "-crop", crop, "+repage", shot.string()},
                                    m_display) ||
                !ReadPicture(shot, seen)) {
                return false;
            }
            recall = InkFound(reference, seen);
            precision = InkFound(seen, reference);
            return recall > 0.95 && precision > 0.95;
        },
        15000);
    EXPECT_GT(recall, 0.95) << "of the kit's ink on the screen";
    EXPECT_GT(precision, 0.95) << "of the screen's ink in the kit's picture";

    // The page's focus events as the server heard them; a person types once the field has the
    // keyboard, and a busy machine may take a while to hand it over.
    const auto heardEvents = [&] {
        std::vector<std::string> heard;
        for (const Json::Value& r : server.Requests()) {
            if (r["path"].asString() == "/event") {
                heard.push_back(r["json"]["e"].asString());
            }
        }
        return heard;
    };
    // Whether, after the first `before` events, the page came to hear `event` last.
    const auto waitFor = [&](std::size_t before, const std::string& event) {
        return np::xtest::PollUntil(
            [&] {
                const std::vector<std::string> heard = heardEvents();
                return heard.size() > before && heard.back() == event;
            },
            15000);
    };

    // A person clicks into the page's field, types and presses Enter.
    std::size_t before = heardEvents().size();
    ASSERT_TRUE(np::xtest::ClickAt(m_display, page.left + 60, page.top + kPictureHeight + 12));
    ASSERT_TRUE(waitFor(before, "focus"));
    // Typed a piece at a time, each once the field shows the one before: xdotool types a character the
    // keyboard lacks by remapping a spare key, and a busy machine can see the next remap before the page
    // has read the key, losing a character nobody's keyboard would lose.
    const auto fieldShows = [&](const std::string& value) {
        return np::xtest::PollUntil(
            [&] {
                const std::vector<Json::Value> requests = server.Requests();
                for (auto r = requests.rbegin(); r != requests.rend(); ++r) {
                    if ((*r)["path"].asString() == "/value") {
                        return (*r)["json"]["v"].asString() == value;
                    }
                }
                return false;
            },
            15000);
    };
    std::string shown;
    for (const char* piece : {"hello ", "图", "纸", " 12"}) {
        ASSERT_TRUE(np::xtest::RunTool({kXdotool, "type", "--delay", "30", piece}, m_display));
        shown += piece;
        ASSERT_TRUE(fieldShows(shown)) << "the field did not come to show \"" << shown << "\"";
    }
    // A click on the window's title bar takes the keyboard back from the page: what is typed now is not
    // the page's. Back in the field (its caret at its start), Enter sends it.
    before = heardEvents().size();
    ASSERT_TRUE(np::xtest::ClickAt(m_display, page.left + 200, page.top - 20));
    ASSERT_TRUE(waitFor(before, "blur"));
    ASSERT_TRUE(np::xtest::RunTool({kXdotool, "type", "--delay", "30", "zz"}, m_display));
    before = heardEvents().size();
    ASSERT_TRUE(np::xtest::ClickAt(m_display, page.left + 2, page.top + kPictureHeight + 12));
    ASSERT_TRUE(waitFor(before, "focus"));
    ASSERT_TRUE(np::xtest::RunTool({kXdotool, "key", "Return"}, m_display));
    Json::Value typed;
    ASSERT_TRUE(np::xtest::PollUntil(
        [&] {
            for (const Json::Value& r : server.Requests()) {
                if (r["path"].asString() == "/typed") {
                    typed = r["json"];
                    return true;
                }
            }
            return false;
        },
        15000))
        << "nothing typed reached the server";
    EXPECT_EQ(typed["text"].asString(), "hello 图纸 12");
    // The page heard it had the keyboard and lost it on the click elsewhere.
    const std::string events = typed["events"].asString();
    EXPECT_EQ(events.rfind("focus,", 0), 0u) << events;
    EXPECT_NE(events.find(",blur"), std::string::npos) << events;
    EXPECT_EQ(typed["mid"].asString(), WideToUtf8(GetMachineId()));
    EXPECT_EQ(typed["os"].asString(), std::to_string(GetPageOsVersion()));
    EXPECT_EQ(typed["harlo"].asString(), "undefined");
    EXPECT_EQ(typed["login"].asString(), "rejected");

    // A person makes the window larger: the page grows with its container, to the new corner.
    const RECT window{page.left - 1, page.top - 41, page.right + 1, page.bottom + 1};
    ASSERT_TRUE(np::xtest::RunTool({kXdotool, "search", "--name", "网页测试", "windowsize", "%@",
                                    std::to_string(window.right - window.left + 100),
                                    std::to_string(window.bottom - window.top + 80)},
                                   m_display));
    EXPECT_TRUE(np::xtest::PollUntil(
        [&] { return np::xtest::ScreenPixel(m_display, page.right + 100 - 4, page.bottom + 80 - 4) == 0xEEF4EE; },
        15000))
        << "the page did not follow the window to its new size";
}

}  // namespace
