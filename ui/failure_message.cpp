#include "ui/failure_message.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "engine/errors.h"
#include "shell/association.h"

namespace tarvok::ui {
namespace {

// One exception of a chain: its own part of the message and what it says
// beside, with the cause nested in it.
struct Link {
  bool silent = false;
  FailureMessage own;
  std::exception_ptr cause;
};

std::exception_ptr CauseOf(const std::exception& failure) {
  const auto* nested = dynamic_cast<const std::nested_exception*>(&failure);
  return nested != nullptr ? nested->nested_ptr() : nullptr;
}

Link LinkOf(const std::exception_ptr& failure) {
  Link link;
  try {
    std::rethrow_exception(failure);
  } catch (const EAbort& error) {
    link.silent = true;
    link.cause = CauseOf(error);
  } catch (const EInOutError& error) {
    link.own = {error.message(), error.code(), error.path()};
    link.cause = CauseOf(error);
  } catch (const ERefused& error) {
    link.own.text = error.message();
    if (!error.path().empty()) link.own.path = error.path();
    link.cause = CauseOf(error);
  } catch (const ERegistryException& error) {
    link.own.text = error.message();
    link.own.names_registry_keys = true;
    link.cause = CauseOf(error);
  } catch (const Exception& error) {
    // The whole message: what() would stop at a NUL byte.
    link.own.text = error.message();
    link.cause = CauseOf(error);
  } catch (const std::bad_alloc& error) {
    link.own.text = EOutOfMemory().message();
    link.cause = CauseOf(error);
  } catch (const std::exception& error) {
    link.own.text = error.what();
    link.cause = CauseOf(error);
  } catch (...) {
    link.own.text = "Unknown failure";
  }
  return link;
}

}  // namespace

std::optional<FailureMessage> FailureMessageOf(std::exception_ptr failure) {
  Link link = LinkOf(failure);
  if (link.silent) return std::nullopt;
  // The outermost failure says what failed, its causes say why.
  FailureMessage message = std::move(link.own);
  while (link.cause) {
    const std::exception_ptr cause = std::move(link.cause);
    link = LinkOf(cause);
    if (link.silent) return std::nullopt;
    message.text += ": " + link.own.text;
    if (!message.path) message.path = std::move(link.own.path);
    message.names_registry_keys = message.names_registry_keys || link.own.names_registry_keys;
  }
  return message;
}

}  // namespace tarvok::ui
