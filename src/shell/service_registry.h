// Operating-system services beyond the basic four (audio, clipboard, keyboard, processes, ...),
// looked up by their interface type. Filled before the application starts, read-only afterwards.
#pragma once

#include <typeindex>
#include <unordered_map>

namespace shell {

class ServiceRegistry {
 public:
  template <class T>
  void provide(T& service) {
    services_[std::type_index(typeid(T))] = &service;
  }

  // nullptr when no backend provides T.
  template <class T>
  T* get() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

 private:
  std::unordered_map<std::type_index, void*> services_;
};

}  // namespace shell
