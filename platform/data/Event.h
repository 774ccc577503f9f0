#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace korbe::data {

namespace detail {

// What a token needs of an event's handler list: to take its handler out again.
class HookList {
public:
    virtual ~HookList() = default;
    virtual void unhook(quint64 id) = 0;
};

} // namespace detail

template <typename Handler> class Hooks;

// The hook of a handler on an event: while the token lives, the handler is called; its
// destruction (or disconnect()) unhooks it. An object that hooks a handler keeps the token as a
// member declared after whatever the handler uses, so the handler is gone before those are.
// The event may die first: the token then has nothing to unhook.
class EventToken {
public:
    EventToken() = default;
    EventToken(EventToken&& other) noexcept
        : list_(std::move(other.list_)), id_(std::exchange(other.id_, 0)) {}
    EventToken& operator=(EventToken&& other) noexcept {
        if (this != &other) {
            disconnect();
            list_ = std::move(other.list_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    EventToken(const EventToken&) = delete;
    EventToken& operator=(const EventToken&) = delete;
    ~EventToken() { disconnect(); }

    void disconnect() noexcept {
        if (id_ == 0)
            return;
        if (const auto list = list_.lock())
            list->unhook(id_);
        list_.reset();
        id_ = 0;
    }
    // The handler is still hooked (false once unhooked or once the event is gone).
    bool connected() const { return id_ != 0 && !list_.expired(); }

private:
    template <typename Handler> friend class Hooks;
    EventToken(std::weak_ptr<detail::HookList> list, quint64 id)
        : list_(std::move(list)), id_(id) {}

    std::weak_ptr<detail::HookList> list_;
    quint64 id_ = 0;
};

// The handlers of one event in hook order. Calling them allocates nothing; a handler may hook
// or unhook handlers while it runs (one hooked then waits for the next call, one unhooked is not
// called any more). The list lives on the heap only once a handler is hooked, and tokens see it
// go when the event dies.
template <typename Handler> class Hooks {
public:
    Hooks() = default;
    Hooks(const Hooks&) = delete;
    Hooks& operator=(const Hooks&) = delete;

    bool empty() const { return !list_ || list_->live == 0; }

    EventToken add(Handler handler) {
        if (!handler)
            throw std::logic_error("an event handler must be callable");
        if (!list_)
            list_ = std::make_shared<List>();
        const quint64 id = list_->nextId++;
        list_->entries.push_back({id, std::make_unique<Handler>(std::move(handler))});
        ++list_->live;
        return EventToken(list_, id);
    }

    // Calls fn(handler) for each handler hooked when the call began, in hook order; an
    // exception stops the round and propagates.
    template <typename Fn> void each(Fn&& fn) const {
        if (empty())
            return;
        List& list = *list_;
        const size_t n = list.entries.size();
        Calling calling{list};
        for (size_t i = 0; i < n; ++i) {
            if (list.entries[i].id != 0)
                fn(*list.entries[i].handler);
        }
    }

    // Returns fn(handler) of the first handler hooked; needs one (!empty()).
    template <typename Fn> decltype(auto) callFirst(Fn&& fn) const {
        List& list = *list_;
        Calling calling{list};
        size_t i = 0;
        while (list.entries[i].id == 0)
            ++i;
        return fn(*list.entries[i].handler);
    }

private:
    struct Entry {
        quint64 id = 0; // 0: unhooked while the list was being called
        std::unique_ptr<Handler> handler;
    };
    struct List final : detail::HookList {
        std::vector<Entry> entries;
        size_t live = 0;
        quint64 nextId = 1;
        int calling = 0;
        void unhook(quint64 id) override {
            for (size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].id != id)
                    continue;
                --live;
                // A handler running now must outlive its own call: it is dropped afterwards.
                if (calling > 0)
                    entries[i].id = 0;
                else
                    entries.erase(entries.begin() + std::ptrdiff_t(i));
                return;
            }
        }
        void sweep() {
            std::erase_if(entries, [](const Entry& e) { return e.id == 0; });
        }
    };

    // Brackets a call of the handlers: what they unhook meanwhile goes once the last call ends.
    struct Calling {
        explicit Calling(List& l) : list(l) { ++list.calling; }
        ~Calling() {
            if (--list.calling == 0 && list.live != list.entries.size())
                list.sweep();
        }
        Calling(const Calling&) = delete;
        Calling& operator=(const Calling&) = delete;
        List& list;
    };

    std::shared_ptr<List> list_;
};

// An event any number of handlers may hook; each runs in hook order.
template <typename... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;

    [[nodiscard]] EventToken connect(Handler handler) { return hooks_.add(std::move(handler)); }
    // A member function of the object that keeps the token.
    template <typename Owner, typename Method>
    requires std::is_member_function_pointer_v<Method>
    [[nodiscard]] EventToken connect(Owner* owner, Method method) {
        return connect([owner, method](Args... args) { std::invoke(method, owner, args...); });
    }
    bool hooked() const { return !hooks_.empty(); }
    // Raised by the event's owner.
    void operator()(Args... args) const {
        hooks_.each([&](const Handler& h) { h(args...); });
    }

private:
    Hooks<Handler> hooks_;
};

// An event whose handler answers: one handler at a time. Hooking a second one while the first is
// hooked is a programming error (std::logic_error); unhook the first to hook another.
template <typename Signature> class SingleEvent;

template <typename Result, typename... Args> class SingleEvent<Result(Args...)> {
public:
    using Handler = std::function<Result(Args...)>;

    explicit SingleEvent(const char* name) : name_(name) {}

    [[nodiscard]] EventToken connect(Handler handler) {
        if (hooked())
            throw std::logic_error(std::string(name_) +
                                   ": a handler is already hooked (only one may answer)");
        return hooks_.add(std::move(handler));
    }
    // A member function of the object that keeps the token.
    template <typename Owner, typename Method>
    requires std::is_member_function_pointer_v<Method>
    [[nodiscard]] EventToken connect(Owner* owner, Method method) {
        return connect(
            [owner, method](Args... args) { return std::invoke(method, owner, args...); });
    }
    bool hooked() const { return !hooks_.empty(); }
    // Raised by the event's owner; only while hooked().
    Result operator()(Args... args) const {
        if (!hooked())
            throw std::logic_error(std::string(name_) + ": raised without a handler");
        return hooks_.callFirst([&](const Handler& h) { return h(args...); });
    }

private:
    const char* name_;
    Hooks<Handler> hooks_;
};

} // namespace korbe::data
