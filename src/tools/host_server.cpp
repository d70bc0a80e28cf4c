#include "tools/host_server.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <httplib.h>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/value_reader.hpp"
#include "base/json/writer.hpp"
#include "platform/page_messages.hpp"

namespace app::tools {
namespace {

using platform::fake::FakePlatform;
using platform::fake::JournalEntry;
using SteadyClock = std::chrono::steady_clock;

constexpr auto kPollWait = std::chrono::seconds(20);
// A page that has not asked for its messages for this long is taken as closed.
constexpr auto kPageIdle = std::chrono::seconds(60);
constexpr std::size_t kMaxIdLength = 64;

// The page side of the bridge. It mirrors what the desktop program injects: the in-shell marker,
// the window label, invoke and listen, with messages delivered in the order the host sent them.
constexpr const char* kBridgeScript = R"JS((() => {
  if (window.__TOLVANE__) return;
  const base = "/__tolvane/";
  const kind = new URLSearchParams(location.search).get("window") || "main";
  const label = ["main", "pet", "hover", "reminder"].includes(kind) ? kind : "main";
  const page = Math.random().toString(36).slice(2) + Date.now().toString(36);
  const calls = new Map();
  const subscriptions = new Map();
  let nextId = 1;
  let polling = false;
  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
  async function post(path, body) {
    const reply = await fetch(base + path, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ page, label, ...body }),
    });
    if (!reply.ok) throw await reply.text();
    return reply.json();
  }
  function deliver(message) {
    if (message.kind === "reply") {
      const call = calls.get(message.id);
      if (!call) return;
      calls.delete(message.id);
      if ("ok" in message) call.resolve(message.ok);
      else call.reject(message.err);
    } else if (message.kind === "event") {
      const subscription = subscriptions.get(message.event);
      if (!subscription) return;
      for (const handler of [...subscription.handlers]) {
        try {
          handler({ event: message.event, id: message.seq, payload: message.payload });
        } catch (error) {
          console.error(error);
        }
      }
    }
  }
  async function poll() {
    if (polling) return;
    polling = true;
    for (;;) {
      try {
        const reply = await fetch(base + "poll?page=" + encodeURIComponent(page) + "&label=" + label);
        if (!reply.ok) throw new Error(String(reply.status));
        for (const message of await reply.json()) deliver(message);
      } catch {
        await sleep(200);
      }
    }
  }
  const bridge = {
    inShell: true,
    label,
    invoke(command, args) {
      poll();
      const id = nextId++;
      return new Promise((resolve, reject) => {
        calls.set(id, { resolve, reject });
        post("invoke", { id, cmd: command, args: args ?? {} }).catch((error) => {
          calls.delete(id);
          reject(String(error));
        });
      });
    },
    async listen(event, handler) {
      poll();
      let subscription = subscriptions.get(event);
      if (!subscription) {
        subscription = { handlers: new Set(), registered: post("listen", { event }) };
        subscriptions.set(event, subscription);
      }
      subscription.handlers.add(handler);
      try {
        await subscription.registered;
      } catch (error) {
        subscription.handlers.delete(handler);
        if (subscriptions.get(event) === subscription) subscriptions.delete(event);
        throw String(error);
      }
      return () => {
        if (!subscription.handlers.delete(handler) || subscription.handlers.size > 0) return;
        if (subscriptions.get(event) === subscription) subscriptions.delete(event);
        post("unlisten", { event }).catch(() => {});
      };
    },
  };
  Object.defineProperty(window, "__TOLVANE__", { value: Object.freeze(bridge), configurable: false });
})();
)JS";

struct Page {
    std::string label;
    std::set<std::string> events;
    std::deque<std::string> messages;
    SteadyClock::time_point seen = SteadyClock::now();
    std::uint64_t sequence = 0;
};

// One piece of work for the main thread and, for requests that wait, where its answer goes.
struct Job {
    enum class Kind { Invoke, Listen, Unlisten, Clock, ShellClock, Dialog };
    Kind kind;
    std::string page;
    std::string label;
    std::uint64_t id = 0;
    std::string text; // Command, event name or clock text.
    std::string args_json = "{}";
    std::optional<std::string> dialog_path;
    std::shared_ptr<std::promise<Result<void>>> done;
};

class Host {
public:
    Host(FakePlatform& fake, const ServeOptions& options)
        : m_fake(fake)
        , m_options(options)
    {
        (void)m_fake.journal.take_entries(); // What start-up sent reached no page.
    }

    // Called from the HTTP threads.
    Result<void> submit(Job job, bool wait)
    {
        std::shared_ptr<std::promise<Result<void>>> done;
        std::future<Result<void>> answer;
        if (wait) {
            done = std::make_shared<std::promise<Result<void>>>();
            answer = done->get_future();
            job.done = done;
        }
        {
            std::lock_guard lock(m_jobs_mutex);
            if (m_stopping)
                return fail("the host is stopping");
            m_jobs.push_back(std::move(job));
        }
        m_jobs_ready.notify_one();
        if (!wait)
            return {};
        return answer.get();
    }

    // The page's messages as one JSON array, waiting a while for the first one.
    std::string take_messages(const std::string& page_id, const std::string& label)
    {
        std::unique_lock lock(m_pages_mutex);
        Page& page = page_of(page_id, label);
        page.seen = SteadyClock::now();
        m_messages_ready.wait_for(lock, kPollWait, [&] {
            const auto found = m_pages.find(page_id);
            return m_stopping_pages || found == m_pages.end() || !found->second.messages.empty();
        });
        std::string out = "[";
        if (const auto found = m_pages.find(page_id); found != m_pages.end()) {
            for (std::size_t i = 0; i < found->second.messages.size(); ++i)
                out += (i == 0 ? "" : ",") + found->second.messages[i];
            found->second.messages.clear();
            found->second.seen = SteadyClock::now();
        }
        return out + "]";
    }

    // Runs the jobs on the calling (main) thread until the application exits.
    int run()
    {
        while (!m_fake.main_thread.exit_code()) {
            std::optional<Job> job;
            {
                std::unique_lock lock(m_jobs_mutex);
                m_jobs_ready.wait_for(lock, std::chrono::milliseconds(20), [&] { return !m_jobs.empty(); });
                if (!m_jobs.empty()) {
                    job = std::move(m_jobs.front());
                    m_jobs.pop_front();
                }
            }
            m_fake.main_thread.run_until_idle();
            deliver();
            if (job)
                run_job(*job);
        }
        {
            std::lock_guard lock(m_jobs_mutex);
            m_stopping = true;
            for (Job& job : m_jobs)
                if (job.done)
                    job.done->set_value(fail("the host is stopping"));
            m_jobs.clear();
        }
        {
            std::lock_guard lock(m_pages_mutex);
            m_stopping_pages = true;
        }
        m_messages_ready.notify_all();
        return m_fake.main_thread.exit_code().value_or(0);
    }

private:
    Page& page_of(const std::string& id, const std::string& label)
    {
        auto [it, added] = m_pages.try_emplace(id);
        if (added)
            it->second.label = label;
        return it->second;
    }

    void run_job(Job& job)
    {
        Result<void> result;
        switch (job.kind) {
        case Job::Kind::Invoke: {
            {
                std::lock_guard lock(m_pages_mutex);
                page_of(job.page, job.label).seen = SteadyClock::now();
            }
            m_current = std::make_pair(job.page, job.id);
            auto call = m_fake.bridge.invoke(job.label, job.text, job.args_json);
            // Deferred commands finish on the pool and may need the main thread meanwhile.
            while (true) {
                m_fake.main_thread.run_until_idle();
                deliver();
                if (!m_current || call->wait(std::chrono::milliseconds(5)).has_value()) {
                    m_fake.main_thread.run_until_idle();
                    deliver();
                    break;
                }
            }
            break;
        }
        case Job::Kind::Listen:
        case Job::Kind::Unlisten: {
            deliver(); // Events sent before the subscription stay unseen by it.
            std::lock_guard lock(m_pages_mutex);
            Page& page = page_of(job.page, job.label);
            page.seen = SteadyClock::now();
            if (job.kind == Job::Kind::Listen)
                page.events.insert(job.text);
            else
                page.events.erase(job.text);
            break;
        }
        case Job::Kind::Clock:
        case Job::Kind::ShellClock:
            if (job.kind == Job::Kind::Clock)
                result = m_options.set_clock(job.text);
            else if (m_options.run_shell_until)
                result = m_options.run_shell_until(job.text);
            else
                result = fail("this host cannot run the shell's ticker");
            m_fake.main_thread.run_until_idle();
            deliver();
            break;
        case Job::Kind::Dialog: {
            platform::DialogAnswer answer;
            if (job.dialog_path) {
                answer.kind = platform::DialogAnswer::Kind::Path;
                answer.path = *job.dialog_path;
            }
            m_fake.dialogs.push_answer(std::move(answer));
            break;
        }
        }
        if (job.done)
            job.done->set_value(std::move(result));
    }

    // Hands the events and the reply journaled since the last call to the pages, in journal order.
    // Only the new entries are taken from the journal: this runs after every job and every 20 ms
    // besides, so reading the whole record would make a long session slower and slower.
    void deliver()
    {
        const std::vector<JournalEntry> entries = m_fake.journal.take_entries();
        if (entries.empty())
            return;
        {
            std::lock_guard lock(m_pages_mutex);
            for (const JournalEntry& entry : entries)
                route(entry);
            const auto now = SteadyClock::now();
            std::erase_if(m_pages, [&](const auto& item) { return now - item.second.seen > kPageIdle; });
        }
        m_messages_ready.notify_all();
    }

    void route(const JournalEntry& entry)
    {
        if (entry.op == "emit") {
            const std::size_t space = entry.detail.find(' ');
            const std::string event = entry.detail.substr(0, space);
            const std::string_view payload = std::string_view(entry.detail).substr(space + 1);
            for (auto& [id, page] : m_pages) {
                if ((entry.target != "*" && entry.target != page.label) || !page.events.contains(event))
                    continue;
                page.messages.push_back(platform::write_event_message(++page.sequence, event, payload));
            }
        } else if (entry.op == "reply" && m_current) {
            // Commands run one at a time, so the reply belongs to the call in progress.
            const auto [page_id, call_id] = *m_current;
            m_current.reset();
            const auto found = m_pages.find(page_id);
            if (found == m_pages.end())
                return;
            const std::string& detail = entry.detail;
            const platform::Reply reply = detail.starts_with("ok ")
                ? platform::Reply(platform::ReplyOk { detail.substr(3) })
                : platform::Reply(platform::ReplyError { detail.substr(4) });
            found->second.messages.push_back(platform::write_reply_message(++found->second.sequence, call_id, reply));
        }
    }

    FakePlatform& m_fake;
    const ServeOptions& m_options;

    std::mutex m_jobs_mutex;
    std::condition_variable m_jobs_ready;
    std::deque<Job> m_jobs;
    bool m_stopping = false;

    std::mutex m_pages_mutex;
    std::condition_variable m_messages_ready;
    std::map<std::string, Page> m_pages;
    bool m_stopping_pages = false;

    // Main thread only.
    std::optional<std::pair<std::string, std::uint64_t>> m_current;
};

void answer_json(httplib::Response& res, int status, const std::string& body)
{
    res.status = status;
    res.set_content(body, "application/json");
}

void answer_error(httplib::Response& res, int status, std::string_view text)
{
    json::JsonWriter out;
    out.begin_object();
    out.key("err");
    out.value(text);
    out.end_object();
    answer_json(res, status, std::move(out).take());
}

bool valid_id(const std::string& text)
{
    return !text.empty() && text.size() <= kMaxIdLength
        && text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_") == std::string::npos;
}

// Reads a bridge request: the page, its label and the command (with its call id and arguments) or the
// event, in the message form the desktop program's pages send too; the endpoint names the kind.
Result<Job> read_page_request(const std::string& body, Job::Kind kind)
{
    APP_ASSIGN_OR_RETURN(platform::PageMessage request, platform::read_page_message(body));
    Job job { kind, {}, {}, 0, {}, "{}", std::nullopt, nullptr };
    if (!request.page || !valid_id(*request.page))
        return fail("\"page\" must be a short id");
    if (!request.label || !valid_id(*request.label))
        return fail("\"label\" must be a window label");
    const std::optional<std::string>& name = kind == Job::Kind::Invoke ? request.cmd : request.event;
    if (!name)
        return fail(kind == Job::Kind::Invoke ? "\"cmd\" must be a string" : "\"event\" must be a string");
    job.page = std::move(*request.page);
    job.label = std::move(*request.label);
    job.text = *name;
    if (kind == Job::Kind::Invoke) {
        if (!request.id)
            return fail("\"id\" must be an unsigned integer");
        job.id = *request.id;
        job.args_json = platform::args_text(request);
    }
    return job;
}

} // namespace

int serve(FakePlatform& fake, const ServeOptions& options, std::ostream& out, std::ostream& err)
{
    Host host(fake, options);
    httplib::Server server;
    server.set_file_extension_and_mimetype_mapping("js", "text/javascript");
    server.set_file_extension_and_mimetype_mapping("glb", "model/gltf-binary");
    server.set_file_extension_and_mimetype_mapping("txt", "text/plain; charset=utf-8");
    if (!server.set_mount_point("/", options.pages.string())) {
        err << "tolv-host: --serve: no pages at " << options.pages.string() << '\n';
        return 2;
    }
    // Every open connection holds a worker while it is kept alive, and each page keeps a long poll
    // open besides the browser's own parallel connections: plenty of workers, short keep-alives.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.set_keep_alive_timeout(1);
    // cpp-httplib answers a longer body with 413 Payload Too Large before reading it.
    server.set_payload_max_length(kMaxRequestBytes);

    // Only pages of this very address may drive the host. A page of another site in the same browser
    // could otherwise post commands here (a plain cross-site form post needs no permission), or
    // reach it through a host name that resolves to 127.0.0.1. Requiring a JSON body makes every
    // cross-site call ask permission first, which the host never grants.
    const std::string own_hosts[] = { "127.0.0.1:", "localhost:" };
    std::string port_text;
    server.set_pre_routing_handler([&own_hosts, &port_text](const httplib::Request& req, httplib::Response& res) {
        const std::string named = req.get_header_value("Host");
        bool own = false;
        for (const std::string& prefix : own_hosts)
            own = own || named == prefix + port_text;
        if (!own) {
            answer_error(res, 403, "unknown host");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method == "POST" && !req.get_header_value("Content-Type").starts_with("application/json")) {
            answer_error(res, 415, "expected a JSON body");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server.Get("/__tolvane/bridge.js",
        [](const httplib::Request&, httplib::Response& res) { res.set_content(kBridgeScript, "text/javascript"); });
    const auto page_request = [&host](Job::Kind kind) {
        return [&host, kind](const httplib::Request& req, httplib::Response& res) {
            Result<Job> job = read_page_request(req.body, kind);
            if (!job)
                return answer_error(res, 400, job.error());
            // An invoke is answered through the page's messages; a subscription is in place once
            // this request returns.
            Result<void> queued = host.submit(std::move(*job), kind != Job::Kind::Invoke);
            if (!queued)
                return answer_error(res, 503, queued.error());
            answer_json(res, 200, "{}");
        };
    };
    server.Post("/__tolvane/invoke", page_request(Job::Kind::Invoke));
    server.Post("/__tolvane/listen", page_request(Job::Kind::Listen));
    server.Post("/__tolvane/unlisten", page_request(Job::Kind::Unlisten));
    server.Get("/__tolvane/poll", [&host](const httplib::Request& req, httplib::Response& res) {
        const std::string page = req.get_param_value("page");
        const std::string label = req.get_param_value("label");
        if (!valid_id(page) || !valid_id(label))
            return answer_error(res, 400, "expected a short page id and a window label");
        answer_json(res, 200, host.take_messages(page, label));
    });
    server.Post("/__tolvane/test/clock", [&host](const httplib::Request& req, httplib::Response& res) {
        Result<nlohmann::json> request = json::parse_value(req.body);
        if (!request || !request->is_object() || !request->contains("clock") || !(*request)["clock"].is_string())
            return answer_error(res, 400, "expected {\"clock\": RFC 3339 text}");
        const bool with_shell = request->contains("shell") && (*request)["shell"] == true;
        Result<void> set = host.submit(Job { with_shell ? Job::Kind::ShellClock : Job::Kind::Clock, {}, {}, 0,
                                           (*request)["clock"].get<std::string>(), "{}", std::nullopt, nullptr },
            true);
        if (!set)
            return answer_error(res, 400, set.error());
        answer_json(res, 200, "{}");
    });
    server.Post("/__tolvane/test/dialog", [&host](const httplib::Request& req, httplib::Response& res) {
        Result<nlohmann::json> request = json::parse_value(req.body);
        if (!request || !request->is_object() || !request->contains("dialog")
            || !((*request)["dialog"].is_string() || (*request)["dialog"].is_null()))
            return answer_error(res, 400, "expected {\"dialog\": path or null}");
        std::optional<std::string> path;
        if ((*request)["dialog"].is_string())
            path = (*request)["dialog"].get<std::string>();
        Result<void> set = host.submit(Job { Job::Kind::Dialog, {}, {}, 0, {}, "{}", std::move(path), nullptr }, true);
        if (!set)
            return answer_error(res, 503, set.error());
        answer_json(res, 200, "{}");
    });

    // Loopback only: this is a development tool, not a server for the network.
    int port = options.port;
    if (port == 0)
        port = server.bind_to_any_port("127.0.0.1");
    else if (!server.bind_to_port("127.0.0.1", port))
        port = -1;
    if (port <= 0) {
        err << "tolv-host: --serve: cannot listen on 127.0.0.1:" << options.port << '\n';
        return 2;
    }
    port_text = std::to_string(port);
    std::thread listener([&server] { server.listen_after_bind(); });
    out << "serving http://127.0.0.1:" << port << "/" << std::endl;
    const int status = host.run();
    server.stop();
    listener.join();
    return status;
}

} // namespace app::tools
