// A network namespace of the test's own, made and removed with `ip netns`,
// so that links such as tun devices can be set up without touching the
// machine's network.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace varnel::testing {

class NetworkNamespace {
 public:
  // Throws std::runtime_error when no namespace can be made here (not root,
  // no `ip`, namespaces not allowed): tests then skip.
  NetworkNamespace();
  ~NetworkNamespace();
  NetworkNamespace(const NetworkNamespace&) = delete;
  NetworkNamespace& operator=(const NetworkNamespace&) = delete;

  const std::string& name() const { return name_; }
  // What `ip -n <name> <args>` prints; throws when it fails.
  std::string Ip(const std::vector<std::string>& args) const;
  // Runs `body` on a thread of its own that has entered the namespace (the
  // network namespace belongs to the thread), and waits for it.
  void RunInside(const std::function<void()>& body) const;

 private:
  std::string name_;
};

}  // namespace varnel::testing
