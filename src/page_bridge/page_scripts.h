#pragma once

// The scripts a web view injects into its pages, joined into one document-start script that
// takes effect once per realm.
//
// The engine evaluates document-start scripts again in a realm that already ran them: after
// document.open, write and close, and on some restores. A second run would capture the
// built-ins the page has replaced since (Reflect.apply, fetch...) and hand them whatever the
// scripts hold. So the joined script first looks for a mark on the window, using only the `in`
// operator, which no page script can redefine: found, it does nothing. Otherwise it defines the
// mark, non-configurable and read-only so that the page can never remove it, then runs each
// script in order. A page cannot plant the mark in a fresh realm, because nothing of the page
// runs before document-start scripts there.

#include <string>
#include <string_view>
#include <vector>

namespace orvane::bridge {

// One script that runs `scripts` in order, each as a function body (an exception in one does not
// stop the next), at most once in any realm. `mark` names the window property that records the
// run; it must be a plain identifier.
std::string once_per_realm(const std::vector<std::string>& scripts, std::string_view mark);

}  // namespace orvane::bridge
