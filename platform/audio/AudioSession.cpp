/*
 * Keeps the app's audio session settings behind one mutex, with PulseAudio supplying the
 * microphone list and the main thread delivering interruptions. Every setter first passes through
 * record(), which reports the call to the test observer and may answer an injected failure; the
 * stored value changes only when that succeeds. availableInputs() caches the server's non-monitor
 * sources and subscribes to source and server events, whose count tells when the cache is stale.
 * interrupt() always dispatches on the main thread, to copies of the handlers taken under the
 * lock.
 */
#include "platform/audio/AudioSession.h"

#include "platform/audio/PulseConnection.h"
#include "platform/core/MainThread.h"

#include <pulse/introspect.h>
#include <pulse/subscribe.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <sstream>

AudioSession &AudioSession::shared()
{
    static AudioSession session;
    return session;
}

void AudioSession::resetShared()
{
    AudioSession &session = shared();
    // A default-constructed session supplies the start values, so a reset always matches the
    // member initializers; observers_ and nextToken_ are deliberately left untouched.
    const AudioSession fresh;
    std::lock_guard lock(session.mutex_);
    session.category_ = fresh.category_;
    session.mixWithOthers_ = fresh.mixWithOthers_;
    session.speaker_ = fresh.speaker_;
    session.active_ = fresh.active_;
    session.preferredInput_ = fresh.preferredInput_;
    session.inputGain_ = fresh.inputGain_;
    session.callObserver_ = nullptr;
    session.injectedErrors_.clear();
}

const char *toString(AudioSession::Category category)
{
    switch (category) {
    case AudioSession::Category::Ambient: return "Ambient";
    case AudioSession::Category::SoloAmbient: return "SoloAmbient";
    case AudioSession::Category::Playback: return "Playback";
    case AudioSession::Category::Record: return "Record";
    case AudioSession::Category::PlayAndRecord: return "PlayAndRecord";
    }
    // Reached only for a value outside the enumerators, such as an integer cast to Category.
    return "";
}

// Runs under mutex_ in every setter. The observer sees the call even when an injected failure then
// rejects it, and on false the caller leaves its state unchanged.
bool AudioSession::record(const std::string &operation, const std::string &call, std::string *error)
{
    if (callObserver_)
        callObserver_(call);
    const auto injected = std::find_if(injectedErrors_.begin(), injectedErrors_.end(),
                                       [&](const auto &entry) { return entry.first == operation; });
    if (injected == injectedErrors_.end())
        return true;
    if (error)
        *error = injected->second;
    return false;
}

bool AudioSession::setCategory(Category category, bool mixWithOthers, std::string *error)
{
    std::lock_guard lock(mutex_);
    // For example, PlayAndRecord with mixing is logged as "category PlayAndRecord mix".
    if (!record("category", std::string("category ") + toString(category) + (mixWithOthers ? " mix" : ""), error))
        return false;
    category_ = category;
    mixWithOthers_ = mixWithOthers;
    return true;
}

AudioSession::Category AudioSession::category() const
{
    std::lock_guard lock(mutex_);
    return category_;
}

bool AudioSession::mixesWithOthers() const
{
    std::lock_guard lock(mutex_);
    return mixWithOthers_;
}

bool AudioSession::overrideOutputToSpeaker(bool speaker, std::string *error)
{
    std::lock_guard lock(mutex_);
    if (!record("speaker", "speaker " + std::to_string(int(speaker)), error))
        return false;
    speaker_ = speaker;
    return true;
}

bool AudioSession::outputToSpeaker() const
{
    std::lock_guard lock(mutex_);
    return speaker_;
}

bool AudioSession::setActive(bool active, std::string *error)
{
    std::lock_guard lock(mutex_);
    if (!record("active", "active " + std::to_string(int(active)), error))
        return false;
    active_ = active;
    return true;
}

bool AudioSession::isActive() const
{
    std::lock_guard lock(mutex_);
    return active_;
}

namespace {
// Filled by the callbacks below while availableInputs() waits in await(); each callback signals
// the connection to end that wait.
struct SourceList {
    const PulseConnection *connection;
    std::vector<AudioSession::Input> inputs;
    std::string defaultSource;
};

// Signals even when no info arrives, so the wait always ends; defaultSource then stays empty and
// no input is moved last.
void onServerInfo(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *list = static_cast<SourceList *>(userdata);
    if (info && info->default_source_name)
        list->defaultSource = info->default_source_name;
    list->connection->signal();
}

// Called once per source, then once more with eol nonzero; only that final call signals the
// waiting thread.
void onSourceInfo(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *list = static_cast<SourceList *>(userdata);
    if (eol) {
        list->connection->signal();
        return;
    }
    // A monitor carries what an output plays, never what a microphone hears.
    if (info && info->monitor_of_sink == PA_INVALID_INDEX)
        list->inputs.push_back({info->name, info->description ? info->description : info->name});
}

// The inputs listed last, on the connection whose events say when the server's sources or its
// default change; a start then asks the server nothing (each question is a round trip, which a
// busy machine stretches to a tenth of a second or more).
struct InputCache {
    // Guards every field below, separately from the connection's own lock.
    std::mutex mutex;
    std::weak_ptr<PulseConnection> connection; // the one subscribed to
    uint64_t changes = 0;                      // events seen on it
    // Empty means no list has been taken on the current connection; an empty optional never equals
    // changes, so the cache then always misses.
    std::optional<uint64_t> listedAt;          // the changes counted when the list was taken
    std::vector<AudioSession::Input> inputs;

    static InputCache &shared()
    {
        static InputCache cache;
        return cache;
    }
};

// Each counted event leaves listedAt behind changes, so the next availableInputs() asks the server
// again.
void onSourcesChanged(pa_context *, pa_subscription_event_type_t type, uint32_t, void *)
{
    // A source that merely starts or stops running (a recording) changes no list.
    const bool source = (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) == PA_SUBSCRIPTION_EVENT_SOURCE;
    // A source added or removed, or any server event (such as a new default source), is counted;
    // only a change event on a source is skipped.
    if (source && (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_CHANGE)
        return;
    InputCache &cache = InputCache::shared();
    std::lock_guard lock(cache.mutex);
    ++cache.changes;
}

// The success flag is ignored; the signal only releases the waiting await().
void onSubscribed(pa_context *, int, void *userdata)
{
    static_cast<const PulseConnection *>(userdata)->signal();
}
} // namespace

std::vector<AudioSession::Input> AudioSession::availableInputs() const
{
    const auto connection = PulseConnection::shared();
    if (!connection)
        return {};
    InputCache &cache = InputCache::shared();
    uint64_t changes;
    {
        std::lock_guard lock(cache.mutex);
        // A different or expired connection, for example after the server was lost and rejoined,
        // misses the cache even when the counts agree.
        if (cache.connection.lock() == connection && cache.listedAt == cache.changes)
            return cache.inputs;
        // Read before the round trips: an event arriving during the listing leaves listedAt behind
        // changes, so the next call lists again rather than keep a stale list.
        changes = cache.changes;
    }
    SourceList list{connection.get(), {}, {}};
    PulseConnection::Lock lock(*connection);
    // The subscribe callback is installed once per connection, and a list taken on an earlier
    // connection is discarded.
    if (std::lock_guard cacheLock(cache.mutex); cache.connection.lock() != connection) {
        cache.connection = connection;
        cache.listedAt.reset();
        pa_context_set_subscribe_callback(connection->context(), onSourcesChanged, nullptr);
    }
    connection->await(pa_context_subscribe(connection->context(),
                                           pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
                                           onSubscribed, connection.get()));
    connection->await(pa_context_get_server_info(connection->context(), onServerInfo, &list));
    connection->await(pa_context_get_source_info_list(connection->context(), onSourceInfo, &list));
    // The desktop's chosen microphone goes last, where the recorder takes the preferred input.
    std::stable_partition(list.inputs.begin(), list.inputs.end(),
                          [&](const Input &input) { return input.name != list.defaultSource; });
    // The list is stored against the count taken before listing, not the current count.
    std::lock_guard cacheLock(cache.mutex);
    cache.inputs = list.inputs;
    cache.listedAt = changes;
    return list.inputs;
}

bool AudioSession::setPreferredInput(const std::string &name, std::string *error)
{
    std::lock_guard lock(mutex_);
    if (!record("preferredInput", "preferredInput " + name, error))
        return false;
    preferredInput_ = name;
    return true;
}

std::string AudioSession::preferredInput() const
{
    std::lock_guard lock(mutex_);
    return preferredInput_;
}

float AudioSession::inputGain() const
{
    std::lock_guard lock(mutex_);
    return inputGain_;
}

bool AudioSession::setInputGain(float gain, std::string *error)
{
    std::lock_guard lock(mutex_);
    std::ostringstream call;
    call << "inputGain " << gain;
    if (!record("inputGain", call.str(), error))
        return false;
    inputGain_ = gain;
    return true;
}

AudioSession::Token AudioSession::addInterruptionObserver(QObject *context, InterruptionHandler handler)
{
    std::lock_guard lock(mutex_);
    // Tokens start at 1 and increase, so a token stays unique for the life of the session.
    const Token token = nextToken_++;
    observers_.push_back({token, context, std::move(handler)});
    return token;
}

void AudioSession::removeInterruptionObserver(Token token)
{
    std::lock_guard lock(mutex_);
    // Removing an unknown or already removed token does nothing.
    std::erase_if(observers_, [token](const Observer &o) { return o.token == token; });
}

void AudioSession::interrupt(Interruption type, bool shouldResume)
{
    // A call from another thread is re-posted, so handlers only ever run on the main thread.
    if (!MainThread::isCurrent()) {
        MainThread::post([this, type, shouldResume] { interrupt(type, shouldResume); });
        return;
    }
    std::vector<InterruptionHandler> handlers;
    {
        std::lock_guard lock(mutex_);
        // Observers whose context object has been destroyed (their QPointer is now null) are
        // dropped here.
        std::erase_if(observers_, [](const Observer &o) { return !o.context; });
        for (const auto &observer : observers_)
            handlers.push_back(observer.handler);
    }
    // Handlers run after the lock is released, so a handler may add or remove observers or call
    // setters; one removed during dispatch still receives this call.
    for (const auto &handler : handlers)
        handler(type, shouldResume);
}

void AudioSession::setCallObserver(CallObserver observer)
{
    std::lock_guard lock(mutex_);
    callObserver_ = std::move(observer);
}

void AudioSession::injectError(const std::string &operation, const std::string &message)
{
    std::lock_guard lock(mutex_);
    // At most one failure per operation is kept; an empty message only clears it.
    std::erase_if(injectedErrors_, [&](const auto &entry) { return entry.first == operation; });
    if (!message.empty())
        injectedErrors_.emplace_back(operation, message);
}
