#include "theme/color/color_roles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "common/worker_pool.h"

#include "theme/color/dynamic_color.h"
#include "theme/color/dynamic_scheme.h"
#include "theme/color/hct.h"
#include "theme/color/material_dynamic_colors.h"
#include "theme/color/temperature_cache.h"

namespace ostrune {

// Each role once; ColorRoles and the rules share the names.
#define OSTRUNE_COLOR_ROLES(X) \
    X(primary)                 \
    X(onPrimary)               \
    X(primaryContainer)        \
    X(onPrimaryContainer)      \
    X(primaryFixed)            \
    X(primaryFixedDim)         \
    X(onPrimaryFixed)          \
    X(onPrimaryFixedVariant)   \
    X(secondary)               \
    X(onSecondary)             \
    X(secondaryContainer)      \
    X(onSecondaryContainer)    \
    X(secondaryFixed)          \
    X(secondaryFixedDim)       \
    X(onSecondaryFixed)        \
    X(onSecondaryFixedVariant) \
    X(tertiary)                \
    X(onTertiary)              \
    X(tertiaryContainer)       \
    X(onTertiaryContainer)     \
    X(tertiaryFixed)           \
    X(tertiaryFixedDim)        \
    X(onTertiaryFixed)         \
    X(onTertiaryFixedVariant)  \
    X(error)                   \
    X(onError)                 \
    X(errorContainer)          \
    X(onErrorContainer)        \
    X(surface)                 \
    X(onSurface)               \
    X(surfaceDim)              \
    X(surfaceBright)           \
    X(surfaceContainerLowest)  \
    X(surfaceContainerLow)     \
    X(surfaceContainer)        \
    X(surfaceContainerHigh)    \
    X(surfaceContainerHighest) \
    X(onSurfaceVariant)        \
    X(outline)                 \
    X(outlineVariant)          \
    X(shadow)                  \
    X(scrim)                   \
    X(inverseSurface)          \
    X(onInverseSurface)        \
    X(inversePrimary)          \
    X(surfaceTint)             \
    X(background)              \
    X(onBackground)            \
    X(surfaceVariant)

const std::array<ColorRoles::Field, 49>& ColorRoles::fields() {
#define OSTRUNE_FIELD_OF(name) Field{#name, &ColorRoles::name},
    static const std::array<Field, 49> table = {OSTRUNE_COLOR_ROLES(OSTRUNE_FIELD_OF)};
#undef OSTRUNE_FIELD_OF
    return table;
}

namespace {

constexpr bool isTertiaryRole(std::string_view name) {
    return name.find("ertiary") != std::string_view::npos;
}

}  // namespace

ColorRoles ColorRoles::fromScheme(const DynamicScheme& scheme) {
    return fromScheme(scheme, Roles::all, ColorRoles{});
}

ColorRoles ColorRoles::fromScheme(const DynamicScheme& scheme, Roles which,
                                  const ColorRoles& others) {
    const MaterialDynamicColors& rules = MaterialDynamicColors::instance();
    const ToneMemo memo(scheme);
    ColorRoles roles = others;
#define OSTRUNE_RESOLVE(name)                                                       \
    if (which == Roles::all || (which == Roles::tertiary) == isTertiaryRole(#name)) \
        roles.name = rules.name.getArgb(scheme);
    OSTRUNE_COLOR_ROLES(OSTRUNE_RESOLVE)
#undef OSTRUNE_RESOLVE
    return roles;
}

#undef OSTRUNE_COLOR_ROLES

namespace {

struct CacheEntry {
    QRgb rgb = 0;
    Brightness brightness = Brightness::light;
    DynamicSchemeVariant variant = DynamicSchemeVariant::tonalSpot;
    ColorRoles roles;
};

// Enough for the theme page's tiles in both brightnesses; the oldest entry goes first.
constexpr int cacheSize = 32;

struct RingWork;

// A seed's scheme of one brightness asked of the worker pool ahead of its use. The light one
// comes first and hands its palettes, which do not depend on the brightness, to the dark one.
struct SchemeJob {
    enum class State { queued, running, taken };
    QRgb rgb = 0;
    DynamicSchemeVariant variant = DynamicSchemeVariant::tonalSpot;
    Brightness brightness = Brightness::light;
    // The light job's palettes, for the dark job.
    std::optional<DynamicScheme> palettes;
    State state = State::queued;
    // Not yet handed to the pool.
    bool deferred = true;
    // Its ring of hues once begun.
    std::weak_ptr<RingWork> ring{};
};

// A scheme's ring of hues shared out in pieces: the thread running its job takes pieces, and so
// does any thread that would otherwise end or wait, so the last schemes of a page are not each
// left to one thread. Whoever finishes the last piece makes the scheme.
struct RingWork {
    static constexpr int kRingPieces = 10;
    static constexpr int kPieceHues = 360 / kRingPieces;
    // The first piece resolves the roles that do not read the tertiary palette, which alone
    // comes from the ring.
    static constexpr int kPieces = kRingPieces + 1;
    std::shared_ptr<SchemeJob> job;
    Hct source;
    HueRing ring;
    ColorRoles otherRoles;
    std::atomic<int> nextPiece = 0;
    std::atomic<int> donePieces = 0;
    // Set by the thread that makes the scheme once every piece is done.
    std::atomic<bool> finishClaimed = false;

    bool hasPiecesLeft() const { return nextPiece.load() < kPieces; }
};

struct SchemeCache {
    QMutex mutex;
    // Wakes the GUI thread when a running job has stored its scheme.
    QWaitCondition jobDone;
    // Counts finished jobs and clears, changed under the mutex, read without it by a spinning
    // waiter.
    std::atomic<quint64> changes = 0;
    std::array<CacheEntry, cacheSize> entries;
    int used = 0;
    int next = 0;
    // Jobs asked for since the last clear and not yet done.
    std::vector<std::shared_ptr<SchemeJob>> jobs;
    // Jobs handed to the pool whose task has not yet ended, before or since a clear, and tasks
    // started to help with rings.
    int inFlight = 0;
    // Rings that may have pieces left.
    std::vector<std::shared_ptr<RingWork>> rings;

    // A ring with a piece left, that of `job` if it has one.
    std::shared_ptr<RingWork> openRingLocked(const std::shared_ptr<SchemeJob>& job) {
        std::erase_if(rings, [](const auto& each) { return !each->hasPiecesLeft(); });
        for (const auto& each : rings) {
            if (each->job == job)
                return each;
        }
        return rings.empty() ? nullptr : rings.front();
    }

    const ColorRoles* findLocked(QRgb rgb, Brightness brightness, DynamicSchemeVariant variant) {
        for (int i = 0; i < used; ++i) {
            const CacheEntry& entry = entries[i];
            if (entry.rgb == rgb && entry.brightness == brightness && entry.variant == variant)
                return &entry.roles;
        }
        return nullptr;
    }

    void storeLocked(QRgb rgb, Brightness brightness, DynamicSchemeVariant variant,
                     const ColorRoles& roles) {
        if (findLocked(rgb, brightness, variant))
            return;
        entries[next] = {rgb, brightness, variant, roles};
        next = (next + 1) % cacheSize;
        if (used < cacheSize)
            ++used;
    }

    // The job that will give this scheme: its own, or the light one the dark one waits on.
    std::shared_ptr<SchemeJob> jobLocked(QRgb rgb, Brightness brightness,
                                         DynamicSchemeVariant variant) const {
        std::shared_ptr<SchemeJob> light;
        for (const auto& job : jobs) {
            if (job->rgb != rgb || job->variant != variant)
                continue;
            if (job->brightness == brightness)
                return job;
            if (job->brightness == Brightness::light)
                light = job;
        }
        return light;
    }

    // The light job queued last: the one whose caller comes last, so the best one for a waiting
    // caller to do meanwhile.
    std::shared_ptr<SchemeJob> lastQueuedLightLocked() const {
        for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) {
            const auto& job = *it;
            if (job->brightness == Brightness::light && job->state == SchemeJob::State::queued)
                return job;
        }
        return nullptr;
    }

    bool isCurrentLocked(const std::shared_ptr<SchemeJob>& job) const {
        return std::find(jobs.begin(), jobs.end(), job) != jobs.end();
    }

    void dropLocked(const std::shared_ptr<SchemeJob>& job) { std::erase(jobs, job); }

    // The jobs to hand to the pool now, in the order asked for. One core is left to the caller,
    // who builds and paints what the schemes are for. The dark schemes wait for the light ones to
    // be done, so as not to slow those; one asked for meanwhile is made by its caller from the
    // palettes.
    std::vector<std::shared_ptr<SchemeJob>> releaseDeferredLocked() {
        std::vector<std::shared_ptr<SchemeJob>> released;
        const int most = std::max(1, workerPool().maxThreadCount() - 1);
        const bool lightLeft = std::any_of(jobs.begin(), jobs.end(), [](const auto& each) {
            return each->brightness == Brightness::light;
        });
        for (const auto& each : jobs) {
            if (inFlight >= most)
                break;
            if (each->deferred && (each->brightness == Brightness::light || !lightLeft)) {
                each->deferred = false;
                ++inFlight;
                released.push_back(each);
            }
        }
        return released;
    }

    // A caller takes a job on: the pool, if it has it, will find it taken.
    void claimLocked(const std::shared_ptr<SchemeJob>& job, SchemeJob::State state) {
        job->state = state;
        job->deferred = false;
    }
};

SchemeCache& schemeCache() {
    static SchemeCache cache;
    return cache;
}

// A seed's palettes, which no variant makes depend on the brightness: the caller sets isDark.
DynamicScheme palettesOf(QRgb rgb, DynamicSchemeVariant variant) {
    return DynamicScheme::create(variant, Hct::fromArgb(rgb), false);
}

// How long a waiter spins before it sleeps.
constexpr int kSpinMs = 2;

// Only the GUI thread waits for a job: a pool thread doing so would wait on other pool work.
bool mayWaitForJobs() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void startSchemeJob(const std::shared_ptr<SchemeJob>& job);
void startRingHelpers(int count);

// Stores the scheme of a job from its palettes, with its roles when already resolved.
void storeJobScheme(const std::shared_ptr<SchemeJob>& job, DynamicScheme scheme,
                    const std::optional<ColorRoles>& resolved = std::nullopt) {
    SchemeCache& cache = schemeCache();
    scheme.isDark = job->brightness == Brightness::dark;
    const ColorRoles roles = resolved ? *resolved : ColorRoles::fromScheme(scheme);
    std::vector<std::shared_ptr<SchemeJob>> release;
    {
        QMutexLocker lock(&cache.mutex);
        // A clear since has dropped the job: what it computed belongs to before the clear.
        if (cache.isCurrentLocked(job)) {
            cache.storeLocked(job->rgb, job->brightness, job->variant, roles);
            cache.dropLocked(job);
            ++cache.changes;
            if (job->brightness == Brightness::light &&
                !cache.findLocked(job->rgb, Brightness::dark, job->variant)) {
                cache.jobs.push_back(std::make_shared<SchemeJob>(
                    SchemeJob{job->rgb, job->variant, Brightness::dark, scheme}));
            }
            release = cache.releaseDeferredLocked();
        }
    }
    cache.jobDone.wakeAll();
    for (const auto& each : release)
        startSchemeJob(each);
}

// Makes and stores the scheme of a ring whose pieces are all done, unless another thread does.
bool finishRing(const std::shared_ptr<RingWork>& work) {
    if (work->donePieces.load() < RingWork::kPieces || work->finishClaimed.exchange(true))
        return false;
    const SchemeJob& job = *work->job;
    DynamicScheme scheme = DynamicScheme::createWithTertiary(
        job.variant, work->source, false, 0.0,
        DynamicScheme::tertiaryFromRing(job.variant, work->source, &work->ring));
    scheme.isDark = job.brightness == Brightness::dark;
    const ColorRoles roles =
        ColorRoles::fromScheme(scheme, ColorRoles::Roles::tertiary, work->otherRoles);
    storeJobScheme(work->job, scheme, roles);
    return true;
}

// Computes one piece of a ring; false when none was left. The last piece done makes the scheme
// here, or on the pool for a caller that needs another scheme first; a caller needing this one
// meanwhile makes it itself.
bool runRingPiece(const std::shared_ptr<RingWork>& work, bool finishHere = true) {
    const int piece = work->nextPiece.fetch_add(1);
    if (piece >= RingWork::kPieces)
        return false;
    if (piece == 0) {
        const SchemeJob& job = *work->job;
        // Any tertiary palette: its roles are resolved again once the ring is done.
        DynamicScheme scheme = DynamicScheme::createWithTertiary(
            job.variant, work->source, false, 0.0, TonalPalette::fromHueAndChroma(0.0, 0.0));
        scheme.isDark = job.brightness == Brightness::dark;
        work->otherRoles =
            ColorRoles::fromScheme(scheme, ColorRoles::Roles::allButTertiary, ColorRoles{});
    } else {
        const int first = (piece - 1) * RingWork::kPieceHues;
        work->ring.fill(work->source, first, RingWork::kPieceHues);
    }
    if (work->donePieces.fetch_add(1) + 1 == RingWork::kPieces) {
        if (finishHere)
            finishRing(work);
        else
            workerPool().start([work] { finishRing(work); });
    }
    return true;
}

// Computes pieces of rings, those of `job` first, until no ring has any left.
void helpWithRings(const std::shared_ptr<SchemeJob>& job) {
    SchemeCache& cache = schemeCache();
    for (;;) {
        std::shared_ptr<RingWork> work;
        {
            QMutexLocker lock(&cache.mutex);
            work = cache.openRingLocked(job);
        }
        if (!work)
            return;
        while (runRingPiece(work)) {
        }
    }
}

bool usesRingWork(const SchemeJob& job) {
    return !job.palettes && DynamicScheme::usesHueRing(job.variant);
}

// Opens the ring of a job claimed by this thread to the threads that help with rings. One that
// leaves its pieces to others makes sure a helper comes.
std::shared_ptr<RingWork> beginRingWork(const std::shared_ptr<SchemeJob>& job, bool leavesPieces) {
    SchemeCache& cache = schemeCache();
    auto work = std::make_shared<RingWork>();
    work->job = job;
    work->source = Hct::fromArgb(job->rgb);
    int helpers = 0;
    {
        QMutexLocker lock(&cache.mutex);
        cache.rings.push_back(work);
        job->ring = work;
        // Threads the pool may still use, as for jobs.
        const int most = std::max(1, workerPool().maxThreadCount() - 1);
        helpers = std::clamp(most - cache.inFlight, leavesPieces ? 1 : 0, RingWork::kPieces - 1);
        cache.inFlight += helpers;
    }
    startRingHelpers(helpers);
    return work;
}

// Computes a job claimed by this thread and stores its scheme, or leaves the last pieces of its
// ring to the threads helping with it, the last of which stores it.
void completeSchemeJob(const std::shared_ptr<SchemeJob>& job) {
    if (!usesRingWork(*job)) {
        storeJobScheme(job, job->palettes ? *job->palettes : palettesOf(job->rgb, job->variant));
        return;
    }
    const std::shared_ptr<RingWork> work = beginRingWork(job, false);
    while (runRingPiece(work)) {
    }
}

// Ends a pool task: its place goes to a job waiting for one.
void endPoolTask() {
    SchemeCache& cache = schemeCache();
    std::vector<std::shared_ptr<SchemeJob>> release;
    {
        QMutexLocker lock(&cache.mutex);
        --cache.inFlight;
        release = cache.releaseDeferredLocked();
    }
    for (const auto& each : release)
        startSchemeJob(each);
}

void startRingHelpers(int count) {
    for (int i = 0; i < count; ++i) {
        workerPool().start([] {
            helpWithRings(nullptr);
            endPoolTask();
        });
    }
}

void startSchemeJob(const std::shared_ptr<SchemeJob>& job) {
    workerPool().start([job] {
        SchemeCache& cache = schemeCache();
        bool claimed = false;
        {
            QMutexLocker lock(&cache.mutex);
            // Not when taken by a caller meanwhile, or dropped by a clear.
            if (job->state == SchemeJob::State::queued) {
                cache.claimLocked(job, SchemeJob::State::running);
                claimed = true;
            }
        }
        if (claimed)
            completeSchemeJob(job);
        // Schemes under way come before those not yet begun.
        helpWithRings(nullptr);
        endPoolTask();
    });
}

}  // namespace

ColorRoles schemeFromSeed(QRgb seed, Brightness brightness, DynamicSchemeVariant variant) {
    const QRgb rgb = seed | 0xFF000000u;
    SchemeCache& cache = schemeCache();
    std::optional<DynamicScheme> palettes;
    std::vector<std::shared_ptr<SchemeJob>> release;
    {
        QMutexLocker lock(&cache.mutex);
        for (;;) {
            if (const ColorRoles* roles = cache.findLocked(rgb, brightness, variant))
                return *roles;
            const std::shared_ptr<SchemeJob> job = cache.jobLocked(rgb, brightness, variant);
            if (!job)
                break;
            if (job->state == SchemeJob::State::queued) {
                // Not started: begun here at once rather than after the work queued before it,
                // its ring open to idle workers where this caller may wait for them.
                if (job->brightness == brightness && mayWaitForJobs() && usesRingWork(*job)) {
                    cache.claimLocked(job, SchemeJob::State::running);
                    lock.unlock();
                    beginRingWork(job, false);
                    lock.relock();
                    continue;
                }
                if (job->brightness == brightness) {
                    cache.claimLocked(job, SchemeJob::State::taken);
                    palettes = job->palettes;
                    cache.dropLocked(job);
                    release = cache.releaseDeferredLocked();
                }
                break;
            }
            if (!mayWaitForJobs())
                break;
            // Rather than wait, help with the scheme's ring or make it, do a light scheme still
            // queued (every tile needs its own) or help with another scheme's ring.
            // A piece at a time: between pieces the scheme may have become ready.
            if (const std::shared_ptr<RingWork> own = job->ring.lock()) {
                if (own->hasPiecesLeft()) {
                    lock.unlock();
                    runRingPiece(own);
                    lock.relock();
                    continue;
                }
                if (own->donePieces.load() == RingWork::kPieces && !own->finishClaimed.load()) {
                    lock.unlock();
                    finishRing(own);
                    lock.relock();
                    continue;
                }
            }
            if (const std::shared_ptr<SchemeJob> other = cache.lastQueuedLightLocked()) {
                cache.claimLocked(other, SchemeJob::State::running);
                lock.unlock();
                if (usesRingWork(*other))
                    runRingPiece(beginRingWork(other, true), false);
                else
                    completeSchemeJob(other);
                lock.relock();
                continue;
            }
            if (const std::shared_ptr<RingWork> work = cache.openRingLocked(nullptr)) {
                lock.unlock();
                runRingPiece(work, false);
                lock.relock();
                continue;
            }
            // A job ends within a millisecond: spin for it first, as putting this thread to
            // sleep and waking it again costs as much on an idle machine, for every tile.
            const quint64 seen = cache.changes.load();
            lock.unlock();
            const QDeadlineTimer spin(kSpinMs);
            while (cache.changes.load() == seen && !spin.hasExpired())
                std::this_thread::yield();
            lock.relock();
            if (cache.changes.load() == seen)
                cache.jobDone.wait(&cache.mutex);
        }
    }
    for (const auto& each : release)
        startSchemeJob(each);
    // Computed unlocked: two threads may both compute the same scheme, which costs only time.
    DynamicScheme scheme = palettes ? *palettes : palettesOf(rgb, variant);
    scheme.isDark = brightness == Brightness::dark;
    const ColorRoles roles = ColorRoles::fromScheme(scheme);
    QMutexLocker lock(&cache.mutex);
    cache.storeLocked(rgb, brightness, variant, roles);
    return roles;
}

void prepareSchemes(QRgb seed, DynamicSchemeVariant variant) {
    const QRgb rgb = seed | 0xFF000000u;
    SchemeCache& cache = schemeCache();
    auto job = std::make_shared<SchemeJob>(SchemeJob{rgb, variant, Brightness::light, {}});
    std::vector<std::shared_ptr<SchemeJob>> release;
    {
        QMutexLocker lock(&cache.mutex);
        if ((cache.findLocked(rgb, Brightness::light, variant) &&
             cache.findLocked(rgb, Brightness::dark, variant)) ||
            cache.jobLocked(rgb, Brightness::light, variant) ||
            cache.jobLocked(rgb, Brightness::dark, variant))
            return;
        // Only the dark one is missing: it is made from scratch.
        if (cache.findLocked(rgb, Brightness::light, variant))
            job->brightness = Brightness::dark;
        cache.jobs.push_back(job);
        release = cache.releaseDeferredLocked();
    }
    for (const auto& each : release)
        startSchemeJob(each);
}

void clearSchemeCache() {
    SchemeCache& cache = schemeCache();
    {
        QMutexLocker lock(&cache.mutex);
        cache.used = 0;
        cache.next = 0;
        // Queued jobs of before are not wanted; running ones finish without storing.
        for (const auto& job : cache.jobs) {
            if (job->state == SchemeJob::State::queued)
                cache.claimLocked(job, SchemeJob::State::taken);
        }
        cache.jobs.clear();
        // Nobody helps with the rings of before: their schemes are not wanted.
        cache.rings.clear();
        ++cache.changes;
    }
    cache.jobDone.wakeAll();
}

}  // namespace ostrune
