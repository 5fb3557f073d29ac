/*
 * Times the making and checking of stored password values, a key derivation beside OpenSSL's, and
 * a search through a generated user list. Each benchmark builds its input before its timed part,
 * so that only the call under test is measured. The password benchmarks start from the same clear
 * text and share no other state, so they can run alone or in any order.
 */
#include "bench_compare.h"

#include "persistent_data_entities/password_hash.h"
#include "persistent_data_entities/user.h"
#include "persistent_data_entities/user_list.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

namespace {

const QString kPassword = QStringLiteral("correct horse battery staple");

void BM_PasswordHashMake(benchmark::State &state)
{
    // PasswordHash::make takes this form, not the clear text; it is computed once, outside the
    // timing.
    const QString normal = User::passwordHashFromPassword(kPassword);
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordHash::make(normal));
}
BENCHMARK(BM_PasswordHashMake)->Unit(benchmark::kMillisecond);

// A login sending the clear text: one derivation.
void BM_PasswordHashVerifyClearText(benchmark::State &state)
{
    const QString stored = PasswordHash::make(User::passwordHashFromPassword(kPassword));
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordHash::verify(kPassword, stored));
}
BENCHMARK(BM_PasswordHashVerifyClearText)->Unit(benchmark::kMillisecond);

// A login sending the SHA-1 form: the worst case, two derivations.
void BM_PasswordHashVerifyNormalForm(benchmark::State &state)
{
    const QString normal = User::passwordHashFromPassword(kPassword);
    const QString stored = PasswordHash::make(normal);
    for (auto _ : state)
        benchmark::DoNotOptimize(PasswordHash::verify(normal, stored));
}
BENCHMARK(BM_PasswordHashVerifyNormalForm)->Unit(benchmark::kMillisecond);

// The stored key's derivation beside OpenSSL 3's PKCS5_PBKDF2_HMAC, which
// derived it before, on the same bytes and in turns: goal
// nettle_over_openssl <= 0.5.
void BM_DerivationBesideOpenSsl(benchmark::State &state)
{
    const QByteArray normal = User::passwordHashFromPassword(kPassword).toLatin1();
    // Both sides must get the same salt, or the keys compared at the end would differ.
    const QByteArray salt(PasswordHash::SaltSize, '\x5a');
    QByteArray nettleKey;
    // Sized before the call because its size is passed as the key length to derive.
    QByteArray openSslKey(PasswordHash::KeySize, Qt::Uninitialized);
    bench_compare::compare(
        state, "nettle_over_openssl",
        [&] { nettleKey = PasswordHash::deriveKey(normal, salt, PasswordHash::DefaultIterations); },
        [&] {
            PKCS5_PBKDF2_HMAC(normal.constData(), normal.size(),
                              reinterpret_cast<const unsigned char *>(salt.constData()), salt.size(),
                              PasswordHash::DefaultIterations, EVP_sha256(), openSslKey.size(),
                              reinterpret_cast<unsigned char *>(openSslKey.data()));
        });
    // Checked after the timing, on the keys of the last turn; a difference in length counts too.
    if (nettleKey != openSslKey)
        state.SkipWithError("the two derivations differ");
}
BENCHMARK(BM_DerivationBesideOpenSsl)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

UserList makeUsers(int count)
{
    UserList users;
    for (int i = 0; i < count; ++i) {
        UserProperties properties;
        properties.setFirstName(QStringLiteral("First%1").arg(i));
        // Last names repeat, Last0 to Last96, so one search text can fit many users.
        properties.setLastName(QStringLiteral("Last%1").arg(i % 97));
        properties.setEmailAddress(QStringLiteral("user%1@example.com").arg(i));
        users.append(
            User(i + 1, QStringLiteral("user.%1").arg(i), QString(), UserStatus::Active, false, properties, 0, 0));
    }
    return users;
}

// The user-search request: at most 5 users out of the whole list.
void BM_UserListSearch(benchmark::State &state)
{
    const UserList users = makeUsers(int(state.range(0)));
    // Apart from case, "last4" begins Last4 and Last40 to Last49: 1,134 of 10,000 users, far above
    // the limit of 5. "nobody" occurs in no generated field.
    const QString text = state.range(1) ? QStringLiteral("last4") : QStringLiteral("nobody");
    for (auto _ : state)
        benchmark::DoNotOptimize(users.search(text, 5));
    // Counts the whole list for each search, even one that could stop at its fifth hit.
    state.SetItemsProcessed(state.iterations() * users.size());
}
BENCHMARK(BM_UserListSearch)
    ->ArgNames({"users", "hits"})
    ->Args({10000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
