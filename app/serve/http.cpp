#include "http.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "connections.h"
#include "stream_pusher.h"
#include "request.h"
#include "host_error.h"
#include "quoted.h"
#include "json.h"

namespace panelhost {
namespace {

constexpr const char* JSON = "application/json";
constexpr auto FRAME_WAIT = std::chrono::milliseconds(1000);
constexpr size_t RECORDING_BLOCK_BYTES = 64 * 1024;

struct PageFileName {
    const char* name;
    const char* mime;
};
constexpr PageFileName page_files[] = {
    {"index.html", "text/html; charset=utf-8"},
    {"page.js", "text/javascript; charset=utf-8"},
    {"page.css", "text/css; charset=utf-8"},
    {"gauge.html", "text/html; charset=utf-8"},
    {"gauge.js", "text/javascript; charset=utf-8"},
    {"picture.js", "text/javascript; charset=utf-8"},
    {"favicon.svg", "image/svg+xml"},
};

// Pictures from a quarter of the panel's size (a phone held far away) to four
// times it (a 4K screen at twice the pixels): beyond that a picture costs
// more to draw than any screen shows.
constexpr double MIN_PICTURE_SCALE = 0.25;
constexpr double MAX_PICTURE_SCALE = 4.0;

void answer(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    res.set_content(reply.body, JSON);
    res.set_header("Cache-Control", "no-store");
}

// A request's fields, from its query and its form body, each at most once
// and each one the request knows; anything else refuses the request.
class Fields {
public:
    Fields(const httplib::Request& req, std::initializer_list<std::string_view> known) {
        for (const auto& [name, value] : req.params) {
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                error_ = "unknown field " + quoted_text(name);
                return;
            }
            if (req.params.count(name) > 1) {
                error_ = "the field " + quoted_text(name) + " is given more than once";
                return;
            }
        }
        req_ = &req;
    }
    const std::optional<std::string>& error() const { return error_; }
    std::optional<std::string> get(const std::string& name) const {
        if (!req_ || !req_->has_param(name)) return std::nullopt;
        return req_->get_param_value(name);
    }

private:
    const httplib::Request* req_ = nullptr;
    std::optional<std::string> error_;
};

// The fields a request needs, all present; else the refusal to send.
std::optional<Reply> missing(const Fields& fields, std::initializer_list<const char*> required) {
    if (fields.error()) return refuse(400, *fields.error());
    for (const char* name : required)
        if (!fields.get(name)) return refuse(400, std::string("the field '") + name + "' is missing");
    return std::nullopt;
}

std::optional<Reply> bad_body(const httplib::Request& req) {
    if (req.body.empty()) return std::nullopt;
    const std::string type = req.get_header_value("Content-Type");
    if (type.rfind("application/x-www-form-urlencoded", 0) != 0)
        return refuse(415, "send the fields as a form (application/x-www-form-urlencoded)");
    return std::nullopt;
}

// Post handlers: fields checked here, off the panel thread; the panel only
// sees requests that read.
using PostHandler = std::function<Reply(const httplib::Request&, PanelThread&)>;

void add_post(httplib::Server& server, const ServeSite& site, const char* path, PostHandler handler) {
    PanelThread* panel = &site.panel;
    server.Post(path, [panel, handler](const httplib::Request& req, httplib::Response& res) {
        if (auto refusal = bad_body(req)) return answer(res, *refusal);
        answer(res, handler(req, *panel));
    });
}

Reply post_click(const httplib::Request& req, PanelThread& panel) {
    const Fields fields(req, {"x", "y", "gauge"});
    if (auto refusal = missing(fields, {"x", "y"})) return *refusal;
    const auto x = parse_int32(*fields.get("x")), y = parse_int32(*fields.get("y"));
    if (!x || !y) return refuse(400, "x and y must be whole numbers");
    if (const auto gauge = fields.get("gauge"))
        return panel.call([gauge = *gauge, x = *x, y = *y](DeskState& desk) { return desk.click_gauge(gauge, x, y); });
    return panel.call([x = *x, y = *y](DeskState& desk) { return desk.click_picture(x, y); });
}

Reply post_switch(const httplib::Request& req, PanelThread& panel) {
    const Fields fields(req, {"name", "value"});
    if (auto refusal = missing(fields, {"name", "value"})) return *refusal;
    const auto value = parse_int32(*fields.get("value"));
    if (!value) return refuse(400, "a switch takes a 32-bit whole number, not " + quoted_text(*fields.get("value")));
    return panel.call([name = *fields.get("name"), v = *value](DeskState& desk) { return desk.set_switch(name, v); });
}

Reply post_token(const httplib::Request& req, PanelThread& panel) {
    const Fields fields(req, {"token", "value"});
    if (auto refusal = missing(fields, {"token", "value"})) return *refusal;
    const auto token = parse_token_number(*fields.get("token"));
    if (!token) return refuse(400, quoted_text(*fields.get("token")) + " is not a token number (0x1 to 0xfff)");
    return panel.call([t = *token, v = *fields.get("value")](DeskState& desk) { return desk.set_token(t, v); });
}

// A JSON object's members as named values, in the body's order: numbers
// as their text, texts as they are; any other kind of value, or a name given twice, refuses it.
std::optional<Reply> json_values(const std::string& body, std::vector<NamedValue>& values) {
    std::string twice;
    std::set<std::string> names;
    const auto note_names = [&](int depth, nlohmann::ordered_json::parse_event_t event, nlohmann::ordered_json& parsed) {
        if (depth == 1 && event == nlohmann::ordered_json::parse_event_t::key && !names.insert(parsed.get<std::string>()).second &&
            twice.empty())
            twice = parsed.get<std::string>();
        return true;
    };
    const nlohmann::ordered_json object = nlohmann::ordered_json::parse(body, note_names, false);
    if (object.is_discarded()) return refuse(400, "the body is not JSON");
    if (!object.is_object()) return refuse(400, "the body is not a JSON object of names and values");
    if (!twice.empty()) return refuse(400, "the name " + quoted_text(twice) + " is given twice");
    for (const auto& [name, value] : object.items()) {
        if (value.is_string())
            values.emplace_back(name, value.get<std::string>());
        else if (value.is_number())   // the shortest text that reads back as the same number
            values.emplace_back(name, value.dump());
        else {
            const std::string kind = value.type_name();
            const char* article = kind.front() == 'a' || kind.front() == 'o' ? " has an " : " has a ";
            return refuse(400, quoted_text(name) + article + kind + " value: give a number or a text");
        }
    }
    return std::nullopt;
}

// Many values by name at once, as a JSON object or as form fields (or the
// query): all are set before the next cycle, or none.
void post_values(const httplib::Request& req, httplib::Response& res, PanelThread& panel) {
    std::vector<NamedValue> values;
    const std::string type = req.get_header_value("Content-Type");
    if (!req.body.empty() && type.rfind("application/json", 0) == 0) {
        if (!req.params.empty()) return answer(res, refuse(400, "give the values in the JSON body or as fields, not both"));
        if (auto refusal = json_values(req.body, values)) return answer(res, *refusal);
    } else {
        if (!req.body.empty() && type.rfind("application/x-www-form-urlencoded", 0) != 0)
            return answer(res, refuse(415, "send the values as a JSON object (application/json) or a form (application/x-www-form-urlencoded)"));
        for (const auto& [name, value] : req.params) values.emplace_back(name, value);
    }
    auto set = std::make_shared<ValueSet>();
    if (std::string error = panel.value_reader().read(values, *set); !error.empty()) return answer(res, refuse(400, error));
    answer(res, panel.call([set](DeskState& desk) { return desk.set_values(*set); }));
}

Reply post_player(const httplib::Request& req, PanelThread& panel) {
    const Fields fields(req, {"action", "value"});
    if (auto refusal = missing(fields, {"action"})) return *refusal;
    return panel.call([a = *fields.get("action"), v = fields.get("value")](DeskState& desk) { return desk.player_command(a, v); });
}

// "after" as a count, 0 when absent.
std::optional<uint64_t> after_field(const httplib::Request& req, std::optional<Reply>& refusal) {
    const Fields fields(req, {"after"});
    if (fields.error()) {
        refusal = refuse(400, *fields.error());
        return std::nullopt;
    }
    const auto text = fields.get("after");
    if (!text) return 0;
    const auto after = parse_count(*text);
    if (!after) refusal = refuse(400, "'after' must be a whole number, not " + quoted_text(*text));
    return after;
}

int gauge_index(const PanelThread& panel, const std::string& name) {
    const auto& names = panel.gauge_names();
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : int(found - names.begin());
}

// scale (the picture's size against the panel's own, taken in eighths) and
// gauge (one gauge alone), each optional.
std::optional<Reply> read_picture_kind(const Fields& fields, const PanelThread& panel, PictureKind& kind) {
    if (const auto text = fields.get("scale")) {
        const auto scale = parse_number(*text);
        if (!scale || !(*scale >= MIN_PICTURE_SCALE && *scale <= MAX_PICTURE_SCALE))
            return refuse(400, "the scale must be a number from 0.25 to 4, not '" + *text + "'");
        kind.eighths = int(std::lround(*scale * 8));
    }
    if (const auto name = fields.get("gauge")) {
        kind.gauge = gauge_index(panel, *name);
        if (kind.gauge < 0) return refuse(400, "no gauge named '" + *name + "' on the panel");
    }
    return std::nullopt;
}

// after (a cycle), and the picture's kind.
std::optional<Reply> read_frame_fields(const httplib::Request& req, const PanelThread& panel, uint64_t& after, PictureKind& kind) {
    const Fields fields(req, {"after", "scale", "gauge"});
    if (fields.error()) return refuse(400, *fields.error());
    if (const auto text = fields.get("after")) {
        const auto count = parse_count(*text);
        if (!count) return refuse(400, "'after' must be a whole number, not '" + *text + "'");
        after = *count;
    }
    return read_picture_kind(fields, panel, kind);
}

void get_frame(const httplib::Request& req, httplib::Response& res, PanelThread& panel) {
    uint64_t after = 0;
    PictureKind kind;
    if (auto refusal = read_frame_fields(req, panel, after, kind)) return answer(res, *refusal);
    const auto frame = panel.frame_after(kind, after, FRAME_WAIT);
    if (!frame) return answer(res, refuse(503, "no picture of that kind drawn yet"));
    res.set_content(frame->tiles.front()->parts.front().png, "image/png");
    res.set_header("X-Panel-Cycle", std::to_string(frame->cycle));
    res.set_header("Cache-Control", "no-store");
}

// One picture of an answer of tiles: its PNG after the others, where it
// goes and how long it is in the index.
void add_tile(JsonWriter& index, std::string& body, const std::string& gauge, int x, int y, const std::string& png) {
    index.begin_object().member("gauge", gauge).member("x", x).member("y", y).member("bytes", png.size()).end_object();
    body += png;
}

// The tiles that changed after the cycle the viewer last saw, in one answer:
// their PNGs back to back, and where each goes and how long it is in
// X-Tiles. Nothing changed within the wait: 204, the picture as it was
// still holds at X-Panel-Cycle.
void get_tiles(const httplib::Request& req, httplib::Response& res, PanelThread& panel) {
    uint64_t after = 0;
    PictureKind kind;
    kind.tiled = true;
    if (auto refusal = read_frame_fields(req, panel, after, kind)) return answer(res, *refusal);
    const auto frame = panel.frame_after(kind, after, FRAME_WAIT);
    if (!frame) return answer(res, refuse(503, "no picture of that kind drawn yet"));
    res.set_header("X-Panel-Cycle", std::to_string(frame->cycle));
    res.set_header("Cache-Control", "no-store");
    JsonWriter index;
    index.begin_object().member("width", frame->width).member("height", frame->height).key("tiles").begin_array();
    std::string body;
    try {
        for_each_tile_after(*frame, after, [&](const std::string& gauge, int x, int y, const std::string& png) {
            add_tile(index, body, gauge, x, y, png);
        });
    } catch (const HostError& e) {
        return answer(res, refuse(500, e.what()));
    }
    index.end_array().end_object();
    if (body.empty()) {
        res.status = 204;
        return;
    }
    res.set_header("X-Tiles", index.take());
    res.set_content(body, "application/octet-stream");
}

// The panel's tiles as they change, and with state=1 its state, as
// Server-Sent Events: once the head is answered the connection goes to the
// pusher (stream_pusher.h), which holds it without a worker.
void get_stream(const httplib::Request& req, httplib::Response& res, PanelThread& panel, StreamPusher& pusher) {
    const Fields fields(req, {"scale", "gauge", "state"});
    if (fields.error()) return answer(res, refuse(400, *fields.error()));
    StreamAsk ask;
    ask.kind.tiled = true;
    if (auto refusal = read_picture_kind(fields, panel, ask.kind)) return answer(res, *refusal);
    if (const auto state = fields.get("state")) {
        if (*state != "0" && *state != "1") return answer(res, refuse(400, "'state' is 0 or 1, not " + quoted_text(*state)));
        ask.state = *state == "1";
    }
    if (!pusher.has_room()) return answer(res, refuse(503, "the stream has as many viewers as it takes: ask /api/tiles instead"));
    if (!panel.watch(ask.kind)) return answer(res, refuse(503, "no room to draw a picture of that kind now"));
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider("text/event-stream", [&pusher, ask](size_t, httplib::DataSink&) {
        take_connection_over([&pusher, ask](socket_t sock) { pusher.add(sock, ask); });
        return false;   // httplib writes no more of the reply: the pusher does
    });
}

void get_events(const httplib::Request& req, httplib::Response& res, PanelThread& panel) {
    std::optional<Reply> refusal;
    const auto after = after_field(req, refusal);
    if (!after) return answer(res, *refusal);
    answer(res, Reply{200, panel.events_after(*after)});
}

// A part of the recording as it stands, and its whole length, copied on
// the panel thread (the only one that touches it); nullopt when the panel
// does not answer. The command owns what it fills: it may run after a late
// answer.
struct RecordingPart {
    size_t total = 0;
    std::string bytes;
};
std::optional<RecordingPart> recording_part(PanelThread& panel, size_t offset, size_t most) {
    auto part = std::make_shared<RecordingPart>();
    const Reply reply = panel.call([part, offset, most](DeskState& desk) {
        const std::string& trace = desk.recorder().trace();
        part->total = trace.size();
        part->bytes = trace.substr(std::min(offset, trace.size()), most);
        return Reply{};
    });
    if (reply.status != 200) return std::nullopt;
    return std::move(*part);
}

// The session so far as a trace, for the page to save: the recording as it
// stood when asked for (rows are only ever added after it), sent a block at
// a time, so that each download holds one block however many run at once.
void get_recording(const httplib::Request& req, httplib::Response& res, PanelThread& panel) {
    const Fields fields(req, {});
    if (fields.error()) return answer(res, refuse(400, *fields.error()));
    const std::optional<RecordingPart> whole = recording_part(panel, 0, 0);
    if (!whole) return answer(res, refuse(503, "the panel did not hand over its recording"));
    res.set_header("Content-Disposition", "attachment; filename=\"bench-recording.csv\"");
    res.set_header("Cache-Control", "no-store");
    res.set_content_provider(whole->total, "text/csv; charset=utf-8", [&panel](size_t offset, size_t length, httplib::DataSink& sink) {
        const std::optional<RecordingPart> block = recording_part(panel, offset, std::min(length, RECORDING_BLOCK_BYTES));
        return block && !block->bytes.empty() && sink.write(block->bytes.data(), block->bytes.size());
    });
}

// The page itself (its files, a gauge's own page) may be opened from
// anywhere, a link or a bookmark; everything else is the page's to ask for.
bool is_page_request(const httplib::Request& req) {
    if (req.method != "GET" && req.method != "HEAD") return false;
    if (req.path == "/" || req.path == "/favicon.ico" || req.path.starts_with("/gauge/")) return true;
    return std::any_of(std::begin(page_files), std::end(page_files),
                       [&](const PageFileName& f) { return req.path == std::string("/") + f.name; });
}

// What a browser says of where a request comes from: only the bench's own
// page ("same-origin") and the user ("none": the address typed, a bookmark)
// may ask. Another port of this machine is "same-site", and just as foreign.
bool sent_by_another_site(const httplib::Request& req) {
    const size_t count = req.get_header_value_count("Sec-Fetch-Site");
    for (size_t n = 0; n < count; ++n) {
        const std::string site = req.get_header_value("Sec-Fetch-Site", n);
        if (site != "same-origin" && site != "none") return true;
    }
    return false;
}

// A page of another site, or a name that resolves to this machine only by a
// trick, may not drive the bench; a request that says where it comes from
// must come from here. Tools that say nothing of it (curl, scripts) pass.
bool foreign_request(const httplib::Request& req, const std::string& listen_host) {
    const std::string host = req.get_header_value("Host");
    if (!host.empty() && !is_trusted_host(host, listen_host)) return true;
    const std::string origin = req.get_header_value("Origin");
    if (!origin.empty() && origin != "http://" + host) return true;
    return !is_page_request(req) && sent_by_another_site(req);
}

// What no page of the bench sends and what would cost the bench far more
// than the asker: many ranges of one file (a flood of header lines is
// refused before httplib reads it, connections.h). httplib cuts every
// reply to the ranges asked for, refusals and JSON included: only a callout
// is served in part, and in one part at most. (The request is httplib's own
// object, not a const one; the handler sees it as const.)
std::optional<Reply> oversized_request(const httplib::Request& req) {
    auto& ranges = const_cast<httplib::Request&>(req).ranges;
    const bool many = ranges.size() > 1 || req.get_header_value_count("Range") > 1;
    if (many || !req.path.starts_with("/sound/")) ranges.clear();
    if (many) return refuse(416, "one range at most");
    return std::nullopt;
}

// One gauge full-screen, for a screen mounted in a home cockpit: the same
// page for every gauge on the panel, which reads its name from the address.
template <typename PageFile>
void add_gauge_page(httplib::Server& server, const PanelThread& panel, PageFile page_file) {
    server.Get(R"(/gauge/([A-Za-z0-9_]+))", [&panel, page_file](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        if (gauge_index(panel, name) < 0) return answer(res, refuse(404, "no gauge named '" + name + "' on the panel"));
        page_file("gauge.html", res);
    });
}

}  // namespace

ServePage::ServePage(const std::filesystem::path& dir) {
    for (const PageFileName& f : page_files) {
        std::ifstream in(dir / f.name, std::ios::binary);
        if (!in) throw HostError((dir / f.name).string() + ": the bench page's file cannot be read");
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files_[f.name] = File{bytes.str(), f.mime};
    }
}

const ServePage::File* ServePage::find(const std::string& name) const {
    const auto found = files_.find(name);
    return found == files_.end() ? nullptr : &found->second;
}

namespace {

void add_serve_routes(httplib::Server& server, const ServeSite& site, StreamPusher& pusher) {
    const ServeSite s = site;
    server.set_pre_routing_handler([s](const httplib::Request& req, httplib::Response& res) {
        if (auto refusal = oversized_request(req)) {
            answer(res, *refusal);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!foreign_request(req, s.listen_host)) return httplib::Server::HandlerResponse::Unhandled;
        answer(res, refuse(403, "requests from another site are refused"));
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
        const std::string what = res.status == 404 ? "there is no " + req.method + " " + req.path + " on the bench"
                                                   : "the request cannot be served";
        answer(res, refuse(res.status, what));
    });

    auto page_file = [s](const std::string& name, httplib::Response& res) {
        const ServePage::File* file = s.page.find(name);
        if (!file) return answer(res, refuse(404, "no page file " + quoted_text(name)));
        res.set_content(file->content, file->mime.c_str());
        res.set_header("Cache-Control", "no-store");
    };
    server.Get("/", [page_file](const httplib::Request&, httplib::Response& res) { page_file("index.html", res); });
    server.Get(R"(/([a-z]+\.(?:html|js|css|svg)))",
               [page_file](const httplib::Request& req, httplib::Response& res) { page_file(req.matches[1], res); });
    // Browsers ask for this name whatever the page links; an SVG answers it.
    server.Get("/favicon.ico", [page_file](const httplib::Request&, httplib::Response& res) { page_file("favicon.svg", res); });
    add_gauge_page(server, s.panel, page_file);
    server.Get(R"(/sound/([a-z0-9]+)\.wav)", [s](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        const std::string* wav = s.sounds.find(name);
        if (!wav && s.sounds.lists(name))
            return answer(res, refuse(404, "the callout " + quoted_text(name) +
                                               " has no sound here: its file could not be read when the bench started"));
        if (!wav) return answer(res, refuse(404, "no callout named " + quoted_text(name)));
        res.set_content(*wav, "audio/wav");
    });

    server.Get("/api/tokens", [catalogue = token_catalogue_json()](const httplib::Request&, httplib::Response& res) {
        answer(res, Reply{200, catalogue});
    });

    PanelThread* panel = &s.panel;
    server.Get("/api/layout", [panel](const httplib::Request&, httplib::Response& res) {
        answer(res, Reply{200, panel->layout()});
    });
    server.Get("/api/state", [panel](const httplib::Request& req, httplib::Response& res) {
        const Fields fields(req, {});
        if (fields.error()) return answer(res, refuse(400, *fields.error()));
        answer(res, Reply{200, *panel->state()});
    });
    server.Get("/api/recording.csv", [panel](const httplib::Request& req, httplib::Response& res) { get_recording(req, res, *panel); });
    server.Get("/api/events", [panel](const httplib::Request& req, httplib::Response& res) { get_events(req, res, *panel); });
    server.Get("/api/frame.png", [panel](const httplib::Request& req, httplib::Response& res) { get_frame(req, res, *panel); });
    server.Get("/api/tiles", [panel](const httplib::Request& req, httplib::Response& res) { get_tiles(req, res, *panel); });
    server.Get("/api/stream", [panel, &pusher](const httplib::Request& req, httplib::Response& res) {
        get_stream(req, res, *panel, pusher);
    });

    add_post(server, s, "/api/click", post_click);
    add_post(server, s, "/api/switch", post_switch);
    add_post(server, s, "/api/token", post_token);
    add_post(server, s, "/api/flight", post_player);
    server.Post("/api/values", [panel](const httplib::Request& req, httplib::Response& res) { post_values(req, res, *panel); });
}

}  // namespace

BenchServer::BenchServer() : server_(std::make_unique<LimitedServer>(ConnectionLimits{})) {}
BenchServer::~BenchServer() = default;

void BenchServer::add_routes(const ServeSite& site) {
    pusher_ = std::make_unique<StreamPusher>(site.panel);
    add_serve_routes(*server_, site, *pusher_);
}

int BenchServer::bind(const std::string& host, int port) {
    if (port == 0) return server_->bind_to_any_port(host);
    return server_->bind_to_port(host, port) ? port : -1;
}

// The streams are held while the server serves: they end with it, before
// the panel they show.
bool BenchServer::listen() {
    if (pusher_) pusher_->start();
    const bool served = server_->serve();
    if (pusher_) pusher_->stop();
    return served;
}
void BenchServer::stop() { server_->stop(); }
bool BenchServer::is_running() const { return server_->is_running(); }

}  // namespace panelhost
