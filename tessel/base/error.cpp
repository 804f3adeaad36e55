/*
 * Builds, joins and searches error values that share immutable nodes. Matching goes by node
 * identity, so two errors constructed separately do not match even with equal text.
 */
#include "tessel/base/error.h"

#include <stdexcept>

namespace tessel {

Error::Error(std::string message) : node_(std::make_shared<const Node>(Node{std::move(message), {}, false})) {}

Error Error::wrapping(std::string message, std::vector<Error> causes) {
    return Error(std::make_shared<const Node>(Node{std::move(message), std::move(causes), false}));
}

Error Error::joinOf(std::vector<Error> members) {
    std::string msg;
    for (size_t i = 0; i < members.size(); ++i) {
        if (i > 0) msg += '\n';
        msg += members[i].message();
    }
    // msg must be complete by now, since members is moved from here.
    return Error(std::make_shared<const Node>(Node{std::move(msg), std::move(members), true}));
}

const Error& Error::Sentinel(std::string message) { return *new Error(std::move(message)); }

bool is(const Error& err, const Error& target) {
    if (err.sameAs(target)) return true;
    for (const Error& c : err.causes()) {
        // Searches depth first through causes of causes, so a sentinel is found however deeply it
        // was wrapped.
        if (is(c, target)) return true;
    }
    return false;
}

bool is(const Status& st, const Error& target) { return !st.ok() && is(st.error(), target); }

Status Join(const std::vector<Status>& statuses) {
    std::vector<Error> failed;
    for (const Status& s : statuses) {
        if (!s.ok()) failed.push_back(s.error());
    }
    if (failed.empty()) return Status();
    // A single failure also gets a joined error around it: is() still matches the original, but
    // sameAs on the result does not.
    return Error::joinOf(std::move(failed));
}

void Must(const Status& st) {
    if (!st.ok()) throw std::logic_error(st.error().message());
}

}  // namespace tessel
