#pragma once

// The state container: providers of state, and a Container that owns their values.
//
// Defining providers: declare them in a header, define them once in a .cpp (a definition
// compiles everything the provider builds; a declaration keeps the screens that use it light).
//
//   // runtime.h
//   class RunTime : public rx::Notifier<std::optional<qint64>> {
//   public:
//       std::optional<qint64> build() override { return std::nullopt; }  // first state
//       void tick(qint64 ms) { set(ms); }
//   };
//   extern const rx::NotifierProvider<RunTime> runTimeProvider;
//   extern const rx::Provider<bool> isStartProvider;
//   extern const rx::ProviderFamily<qint64, std::optional<Profile>> profileProvider;
//
//   // runtime.cpp
//   const rx::NotifierProvider<RunTime> runTimeProvider{"runTimeProvider", {rx::keepAlive}};
//   const rx::Provider<bool> isStartProvider{"isStartProvider", [](rx::Ref& ref) {
//       // a selection: recomputed only when the selected part changes
//       return ref.watch(runTimeProvider.select([](const auto& t) { return t.has_value(); }));
//   }};
//   const rx::ProviderFamily<qint64, std::optional<Profile>> profileProvider{
//       "profileProvider", [](rx::Ref& ref, const qint64& id) { ... }};  // profileProvider(7)
//
//   rx::FutureProvider<T>  the builder returns QCoro::Task<T> (it takes Ref& and may co_await);
//   rx::StreamProvider<T>  the builder returns rx::Stream<T>; both hold an rx::AsyncValue<T>
//                          (loading / data / error, keeping the last data while reloading),
//                          and p.future() awaits the data.
//   rx::StreamNotifier<T>  a notifier whose state follows a stream and can be set directly.
//   Families exist for each kind (ProviderFamily, NotifierProviderFamily, FutureProviderFamily,
//   ...); equal arguments (by ==) reach the same provider. Providers are auto-disposed unless
//   made with {rx::keepAlive}.
//
// Using them (the root container is made at start-up; overrides give the start values):
//
//   rx::Container container({runTimeProvider.overrideWithState(seed)});
//   container.read(isStartProvider);                       // the value, once
//   container.read(runTimeProvider.notifier())->tick(5);   // a notifier's operations
//   auto sub = container.listen(isStartProvider,           // (next) or (optional prev, next)
//       [](const std::optional<bool>& prev, bool next) { ... }, rx::Fire::immediately);
//   container.batch([&] { a->set(1); b->set(2); });        // dependents announce once
//   container.invalidate(clashConfigProvider(id));         // build it again now
//   QCoro::Task<Config> t = container.read(someFutureProvider.future());
//
// Widgets bind instead of listening by hand; the subscription ends with the owner:
//
//   rx::watch(this, container, themeSettingProvider, [this](const ThemeProps& t) { apply(t); });
//
// An editor gives its part of the interface a child scope that overrides a provider (a derived
// provider built from it declares it: {rx::autoDispose, {&proxyGroupProvider}}):
//
//   rx::Container editor(container, {proxyGroupProvider.overrideWithState(group)});
//
// Rules: a change is announced only when the new value differs under rx::Equality (records by
// their ==, bare collections by identity, doubles by IEEE; see rx/equality.h). Derived values
// recompute synchronously, in dependency order, each at most once per change, before any
// listener runs; listeners run in that order, and in subscription order for one provider.
// Auto-dispose providers go at the end of the event-loop turn in which their last watcher or
// listener left. Everything runs on the UI thread. Misuse throws rx::Error: a dependency cycle,
// a change while a provider builds, a disposed notifier or ref, another thread.

#include "rx/async_provider.h"
#include "rx/async_value.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "rx/equality.h"
#include "rx/notifier.h"
#include "rx/provider.h"
#include "rx/stream.h"
