#pragma once
// Lazy sequences: a Sequence hands out enumerators, an Enumerator pulls one element at a
// time. A default-constructed Sequence is the null sequence (no source at all), which
// operations that need a source reject.

#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Tavrin::Services::Localization::Utils {

template <class T>
class Enumerator {
 public:
  virtual ~Enumerator() = default;
  // Advances to the next element; false once there is none.
  virtual bool MoveNext() = 0;
  // The element MoveNext reached; valid until the next MoveNext.
  virtual T& Current() = 0;
};

template <class T>
class Sequence {
 public:
  using EnumeratorPtr = std::shared_ptr<Enumerator<T>>;
  using Factory = std::function<EnumeratorPtr()>;

  Sequence() = default;
  explicit Sequence(Factory factory) : _factory(std::make_shared<Factory>(std::move(factory))) {}

  // The elements of a vector, copied in.
  static Sequence Of(std::vector<T> items);

  bool IsNull() const { return !_factory; }
  EnumeratorPtr GetEnumerator() const {
    if (!_factory) throw std::logic_error("enumerating a null sequence");
    return (*_factory)();
  }

  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    iterator() = default;
    explicit iterator(EnumeratorPtr e) : _e(std::move(e)) { Next(); }
    T& operator*() const { return _e->Current(); }
    T* operator->() const { return &_e->Current(); }
    iterator& operator++() {
      Next();
      return *this;
    }
    void operator++(int) { Next(); }
    friend bool operator==(const iterator& a, const iterator& b) { return a._e == b._e; }

   private:
    void Next() {
      if (_e && !_e->MoveNext()) _e.reset();
    }
    EnumeratorPtr _e;
  };

  // Each begin() is a new enumeration.
  iterator begin() const { return iterator(GetEnumerator()); }
  iterator end() const { return iterator(); }

  // Reference identity, like any other object without value semantics.
  friend bool operator==(const Sequence& a, const Sequence& b) { return a._factory == b._factory; }

 private:
  std::shared_ptr<Factory> _factory;
};

namespace detail {
template <class T>
class VectorEnumerator : public Enumerator<T> {
 public:
  explicit VectorEnumerator(std::shared_ptr<std::vector<T>> items) : _items(std::move(items)) {}
  bool MoveNext() override {
    if (_next >= _items->size()) return false;
    _current = &(*_items)[_next++];
    return true;
  }
  T& Current() override { return *_current; }

 private:
  std::shared_ptr<std::vector<T>> _items;
  std::size_t _next = 0;
  T* _current = nullptr;
};
}  // namespace detail

template <class T>
Sequence<T> Sequence<T>::Of(std::vector<T> items) {
  auto shared = std::make_shared<std::vector<T>>(std::move(items));
  return Sequence([shared] { return std::make_shared<detail::VectorEnumerator<T>>(shared); });
}

}  // namespace Tavrin::Services::Localization::Utils
