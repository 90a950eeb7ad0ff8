// SPDX-FileCopyrightText: 2026 the npt-desk authors
// SPDX-License-Identifier: GPL-3.0-or-later
// The drivers below the archive: values of the five kinds, the "?" parameters, transactions and
// failures, one table of cases for every driver; then what only the server's driver does (its
// messages without the password, a server that goes away, the server's own column types).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "archive/sql_connection.h"
#include "archive/sqlite_connection.h"
#include "support/scratch.h"
#ifdef NPT_WITH_POSTGRESQL
#include "archive/pg_connection.h"
#include "pg_server.h"
#endif

namespace npt::archive {

// For gtest's messages: a night's 4481 bytes are no use spelled out.
void PrintTo(const Blob& blob, std::ostream* out) {
    *out << "Blob of " << blob.bytes.size() << " bytes";
    for (std::size_t i = 0; i < blob.bytes.size() && i < 8; ++i) {
        *out << (i == 0 ? ": " : " ") << static_cast<int>(blob.bytes[i]);
    }
}

namespace {

using Kind = ArchiveError::Kind;
using Connector = std::function<std::unique_ptr<SqlConnection>()>;

// A driver as the tests know it: how to make a new empty database of it and connect to it
// (again and again: a second connection is another program). An empty Connector, with the
// reason in whyNot, when the driver cannot be tested here.
struct Driver {
    const char* name;
    Connector (*fresh)(std::string& whyNot);
};

void PrintTo(const Driver& driver, std::ostream* out) {
    *out << driver.name;
}

Connector freshSqlite(std::string& /*whyNot*/) {
    const std::string path = (test::scratchDir("archive") / "driver.sqlite").string();
    return [path] { return openSqlite(path, SqliteOpen::Create, std::chrono::seconds(5)); };
}

#ifdef NPT_WITH_POSTGRESQL
Connector freshPostgresql(std::string& whyNot) {
    testing::PgServer* server = testing::PgServer::shared(whyNot);
    if (server == nullptr) {
        return {};
    }
    const std::string uri = server->freshDatabase();
    return [uri] { return openPostgresql(uri); };
}
#endif

const Driver kDrivers[] = {
    {"sqlite", freshSqlite},
#ifdef NPT_WITH_POSTGRESQL
    {"postgresql", freshPostgresql},
#endif
};

std::vector<SqlRow> run(SqlConnection& db, std::string_view sql,
                        std::initializer_list<SqlValue> params = {}) {
    const std::vector<SqlValue> values(params);
    return db.query(sql, values);
}

// The message of the ArchiveError the action throws, its kind checked.
std::string failureMessage(const std::function<void()>& action, Kind expected) {
    try {
        action();
    } catch (const ArchiveError& error) {
        EXPECT_EQ(static_cast<int>(error.kind()), static_cast<int>(expected)) << error.what();
        return error.what();
    }
    ADD_FAILURE() << "no ArchiveError";
    return {};
}

Blob nightLikeBytes() {
    Blob blob;
    for (int i = 0; i < 4481; ++i) {
        blob.bytes.push_back(static_cast<std::uint8_t>(i % 3 == 0 ? 0x00 : i % 3 == 1 ? 0xFF : i));
    }
    return blob;
}

class DriverTest : public ::testing::TestWithParam<Driver> {
  protected:
    void SetUp() override {
        std::string whyNot;
        connect_ = GetParam().fresh(whyNot);
        if (!connect_) {
            GTEST_SKIP() << whyNot;
        }
        db_ = connect_();
    }

    // The one word of these tables' schema the dialects spell differently.
    std::string bytesType() const {
        return db_->dialect() == Dialect::Postgresql ? "BYTEA" : "BLOB";
    }

    std::int64_t count(SqlConnection& db, const std::string& table) {
        const auto rows = run(db, "SELECT COUNT(*) FROM " + table);
        return std::get<std::int64_t>(rows.at(0).at(0));
    }

    Connector connect_;
    std::unique_ptr<SqlConnection> db_;
};

TEST_P(DriverTest, EachKindOfValueComesBackAsStored) {
    db_->execute("CREATE TABLE v (i BIGINT, r DOUBLE PRECISION, t TEXT, b " + bytesType() + ")");
    struct Case {
        const char* column;
        SqlValue value;
    };
    const Case cases[] = {
        {"i", std::numeric_limits<std::int64_t>::min()},
        {"i", std::numeric_limits<std::int64_t>::max()},
        {"i", std::int64_t{0}},
        {"i", std::int64_t{-1}},
        {"i", std::monostate()},
        {"r", 0.1},
        {"r", 1.0 / 3.0},
        {"r", -1e300},
        {"r", std::numeric_limits<double>::denorm_min()},
        {"r", std::numeric_limits<double>::infinity()},
        {"r", std::monostate()},
        {"t", std::string()},
        {"t", std::string("Пётр Семёнович Ёлкин, «Ромашка» — №5")},
        {"t", std::string("it's \"?\" and $1")},
        {"t", std::string(20000, 'x')},
        {"t", std::monostate()},
        {"b", Blob{}},
        {"b", Blob{{0x00}}},
        {"b", nightLikeBytes()},
        {"b", std::monostate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.value));
        const std::string column(c.column);
        run(*db_, "INSERT INTO v (" + column + ") VALUES (?)", {c.value});
        const auto rows = run(*db_, "SELECT " + column + " FROM v");
        ASSERT_EQ(rows.size(), 1U);
        ASSERT_EQ(rows[0].size(), 1U);
        EXPECT_EQ(rows[0][0], c.value) << column;
        db_->execute("DELETE FROM v");
    }
}

TEST_P(DriverTest, ParametersFillTheirPlacesInOrder) {
    // More than nine, so that "?" number ten is not taken for number one and a "0".
    const std::vector<SqlValue> params = {
        std::int64_t{1},
        std::string("два"),
        3.5,
        Blob{{4, 0, 4}},
        std::monostate(),
        std::int64_t{6},
        std::string("7"),
        std::int64_t{8},
        9.25,
        std::int64_t{10},
        std::string("одиннадцать"),
        Blob{{12}},
    };
    const auto rows = db_->query("SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?", params);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0], params);
}

TEST_P(DriverTest, ParametersCompareWithColumnsOfTheirKind) {
    db_->execute(
        "CREATE TABLE people (id BIGINT PRIMARY KEY, name TEXT NOT NULL, weight DOUBLE PRECISION)");
    run(*db_, "INSERT INTO people (id, name, weight) VALUES (?, ?, ?), (?, ?, ?), (?, ?, ?)",
        {std::int64_t{1}, std::string("Иванов"), 70.5, std::int64_t{2}, std::string("Петров"), 80.0,
         std::int64_t{3}, std::string("Ивашкин"), std::monostate()});
    struct Case {
        const char* where;
        std::vector<SqlValue> params;
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {
        {"id = ?", {std::int64_t{2}}, {2}},
        {"name LIKE ?", {std::string("Ив%")}, {1, 3}},
        {"id > ? AND name LIKE ?", {std::int64_t{1}, std::string("Ив%")}, {3}},
        {"name = ? OR id = ?", {std::string("Петров"), std::int64_t{3}}, {2, 3}},
        {"weight > ?", {75.25}, {2}},
        {"weight < ?", {std::int64_t{75}}, {1}},
        {"weight IS NULL AND id <> ?", {std::int64_t{0}}, {3}},
    };
    for (const Case& c : cases) {
        const auto rows = db_->query(
            std::string("SELECT id FROM people WHERE ") + c.where + " ORDER BY id", c.params);
        std::vector<std::int64_t> ids;
        ids.reserve(rows.size());
        for (const SqlRow& row : rows) {
            ids.push_back(std::get<std::int64_t>(row.at(0)));
        }
        EXPECT_EQ(ids, c.ids) << c.where;
    }
}

TEST_P(DriverTest, AggregatesOfIntegersAreIntegers) {
    db_->execute("CREATE TABLE n (x BIGINT)");
    run(*db_, "INSERT INTO n (x) VALUES (?), (?), (?)",
        {std::int64_t{4481}, std::int64_t{4481}, std::int64_t{1}});
    const auto rows = run(*db_, "SELECT COUNT(*), SUM(x), MAX(x), MIN(x) FROM n");
    EXPECT_EQ(rows.at(0),
              (SqlRow{std::int64_t{3}, std::int64_t{8963}, std::int64_t{4481}, std::int64_t{1}}));
}

TEST_P(DriverTest, RollbackLeavesNothingAndCommitKeepsAll) {
    db_->execute("CREATE TABLE t (x BIGINT)");
    const auto other = connect_();

    db_->begin(true);
    run(*db_, "INSERT INTO t (x) VALUES (?)", {std::int64_t{1}});
    run(*db_, "INSERT INTO t (x) VALUES (?)", {std::int64_t{2}});
    EXPECT_EQ(count(*db_, "t"), 2);
    EXPECT_EQ(count(*other, "t"), 0) << "another program sees what is not yet committed";
    db_->rollback();
    EXPECT_EQ(count(*db_, "t"), 0);

    db_->begin(true);
    run(*db_, "INSERT INTO t (x) VALUES (?)", {std::int64_t{3}});
    run(*db_, "INSERT INTO t (x) VALUES (?)", {std::int64_t{4}});
    db_->commit();
    EXPECT_EQ(count(*other, "t"), 2);
}

TEST_P(DriverTest, FailuresAreArchiveErrorsAndTheConnectionGoesOn) {
    db_->execute("CREATE TABLE u (name TEXT UNIQUE)");
    run(*db_, "INSERT INTO u (name) VALUES (?)", {std::string("Иванов")});
    struct Case {
        const char* what;
        const char* sql;
        Kind kind;
    };
    const Case cases[] = {
        {"a second row of the same name", "INSERT INTO u (name) VALUES ('Иванов')", Kind::Refused},
        {"a table that is not there", "SELECT * FROM nowhere", Kind::Other},
        {"what is not SQL", "SELEKT 1", Kind::Other},
    };
    for (const Case& c : cases) {
        for (const bool inTransaction : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (inTransaction ? ", in a transaction" : ""));
            if (inTransaction) {
                db_->begin(true);
            }
            const std::string message = failureMessage([&] { run(*db_, c.sql); }, c.kind);
            EXPECT_FALSE(message.empty());
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
            if (inTransaction) {
                db_->rollback();
            }
            // Still usable after the failure, outside and inside a transaction alike.
            run(*db_, "INSERT INTO u (name) VALUES (?)",
                {std::string(c.what) + (inTransaction ? "+" : "")});
        }
    }
    EXPECT_EQ(count(*db_, "u"), 7);
}

INSTANTIATE_TEST_SUITE_P(Drivers, DriverTest, ::testing::ValuesIn(kDrivers),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef NPT_WITH_POSTGRESQL

TEST(UriForMessagesTest, ThePasswordIsLeftOutWhereverItIsWritten) {
    const std::pair<const char*, const char*> cases[] = {
        {"postgresql://user:secret@host/db", "postgresql://user@host/db"},
        {"postgres://user:secret@host:5433/db?sslmode=require",
         "postgres://user@host:5433/db?sslmode=require"},
        {"postgresql://user:secret@host1:5432,host2:5433/db",
         "postgresql://user@host1:5432,host2:5433/db"},
        {"postgresql://user:@host/db", "postgresql://user@host/db"},
        {"postgresql://us%40er:p%3A%40ss@host/db", "postgresql://us%40er@host/db"},
        // An "@" the password holds unescaped: all of it goes, not only what precedes the "@".
        {"postgresql://user:p@ss@host/db", "postgresql://user@host/db"},
        {"postgresql://user@host/db?password=secret&sslmode=require",
         "postgresql://user@host/db?sslmode=require"},
        {"postgresql://host/db?sslmode=require&password=secret&connect_timeout=3",
         "postgresql://host/db?sslmode=require&connect_timeout=3"},
        {"postgresql://host/db?password=secret", "postgresql://host/db"},
        {"postgresql://host/db?pass%77ord=secret", "postgresql://host/db"},
        {"postgresql://user:secret@/db?host=/run/postgresql&password=secret",
         "postgresql://user@/db?host=/run/postgresql"},
        // Nothing to leave out.
        {"postgresql://user@/db?host=/tmp/x", "postgresql://user@/db?host=/tmp/x"},
        {"postgresql://[::1]:5432/db", "postgresql://[::1]:5432/db"},
        {"postgresql://", "postgresql://"},
        // libpq's other form of a connection string.
        {"host=h user=u password=secret dbname=d", "host=h user=u dbname=d"},
        {"host=h password = 'se cr\\'et' dbname=d", "host=h dbname=d"},
    };
    for (const auto& [uri, shown] : cases) {
        EXPECT_EQ(uriForMessages(uri), shown) << uri;
    }
}

TEST(PgConnectTest, AServerNotRunningDoesNotAnswer) {
    const std::string uri = testing::PgServer::unreachableUri();
    const std::string message = failureMessage([&] { openPostgresql(uri); }, Kind::Unreachable);
    EXPECT_TRUE(message.starts_with("Не удалось подключиться к архиву на сервере «" + uri + "»"))
        << message;
    EXPECT_NE(message.find("сервер не отвечает"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
}

class PgDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        server_ = testing::PgServer::shared(whyNot);
        if (server_ == nullptr) {
            GTEST_SKIP() << whyNot;
        }
        uri_ = server_->freshDatabase();
        db_ = openPostgresql(uri_);
    }

    // The fresh database's URI with another user's name.
    std::string asUser(const std::string& user) const {
        return "postgresql://" + user + uri_.substr(uri_.find('@'));
    }

    testing::PgServer* server_ = nullptr;
    std::string uri_;
    std::unique_ptr<SqlConnection> db_;
};

TEST_F(PgDriverTest, AFailedLoginSaysWhyAndNeverShowsThePassword) {
    const std::string secret = "Sekr3t-Pa55";
    const std::string unreachable = testing::PgServer::unreachableUri();
    struct Case {
        std::string uri;
        const char* reason;
    };
    const Case cases[] = {
        {server_->uri("postgres", "nosuchuser:" + secret), "сервер отказал во входе"},
        {server_->uri("nosuchdatabase", "npt:" + secret), "сервер отказал во входе"},
        {server_->uri("postgres", "nosuchuser") + "&password=" + secret, "сервер отказал во входе"},
        {"postgresql://npt:" + secret + "@/postgres?host=/nonexistent/npt-pg",
         "сервер не отвечает"},
        {unreachable + "&password=" + secret, "сервер не отвечает"},
        // Addresses libpq cannot read, some of whose complaints quote the password.
        {"postgresql://npt:" + secret + "%zz@/postgres?host=/tmp", "адрес сервера записан неверно"},
        {server_->uri("postgres", "npt:" + secret) + "&nosuchoption=1",
         "адрес сервера записан неверно"},
        {"postgresql://npt:" + secret + "@/db?port=notaport&password=" + secret,
         "адрес сервера записан неверно"},
    };
    for (const Case& c : cases) {
        const std::string message =
            failureMessage([&] { openPostgresql(c.uri); }, Kind::Unreachable);
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_NE(message.find("«" + uriForMessages(c.uri) + "»"), std::string::npos) << message;
        EXPECT_EQ(message.find(secret), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST_F(PgDriverTest, ServerColumnTypesComeBackAsTheFiveKinds) {
    const std::pair<const char*, SqlValue> cases[] = {
        {"CAST(7 AS SMALLINT)", std::int64_t{7}},
        {"CAST(-8 AS INTEGER)", std::int64_t{-8}},
        {"TRUE", std::int64_t{1}},
        {"FALSE", std::int64_t{0}},
        {"CAST(1.5 AS REAL)", 1.5},
        {"CAST(2.25 AS NUMERIC)", 2.25},
        {"CAST(12 AS NUMERIC)", std::int64_t{12}},
        {"CAST(1e22 AS NUMERIC)", 1e22},
        {"CAST('-Infinity' AS DOUBLE PRECISION)", -std::numeric_limits<double>::infinity()},
        {"CAST('x' AS VARCHAR(3))", std::string("x")},
        {"DATE '2026-01-02'", std::string("2026-01-02")},
        {"'\\x00ff'::BYTEA", Blob{{0x00, 0xFF}}},
        {"CAST(NULL AS BIGINT)", std::monostate()},
    };
    for (const auto& [expression, value] : cases) {
        const auto rows = run(*db_, std::string("SELECT ") + expression);
        EXPECT_EQ(rows.at(0).at(0), value) << expression;
    }
}

TEST_F(PgDriverTest, TheConnectionTalksUtf8WhateverTheUriAsks) {
    const auto db = openPostgresql(uri_ + "&client_encoding=WIN1251");
    const std::string name = "Пётр";
    EXPECT_EQ(run(*db, "SELECT ?, length(?)", {name, name}).at(0), (SqlRow{name, std::int64_t{4}}));
}

TEST_F(PgDriverTest, TheServersNoticesDoNotReachTheTerminal) {
    ::testing::internal::CaptureStderr();
    db_->execute(
        "CREATE TABLE IF NOT EXISTS t (x BIGINT); CREATE TABLE IF NOT EXISTS t (x BIGINT);"
        "DO $$BEGIN RAISE NOTICE 'шум'; END$$");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(PgDriverTest, ACommitAfterAFailedStatementFailsInsteadOfSavingHalf) {
    db_->execute("CREATE TABLE u (name TEXT UNIQUE)");
    run(*db_, "INSERT INTO u (name) VALUES (?)", {std::string("a")});
    db_->begin(true);
    run(*db_, "INSERT INTO u (name) VALUES (?)", {std::string("b")});
    failureMessage([&] { run(*db_, "INSERT INTO u (name) VALUES (?)", {std::string("a")}); },
                   Kind::Refused);
    failureMessage([&] { db_->commit(); }, Kind::Other);
    EXPECT_EQ(run(*db_, "SELECT name FROM u").size(), 1U);
}

TEST_F(PgDriverTest, ALockHeldBeyondTheTimeoutIsBusy) {
    db_->execute("CREATE TABLE nights (digest TEXT PRIMARY KEY)");
    const auto other = openPostgresql(uri_);
    other->execute("SET lock_timeout = '100ms'");
    db_->begin(true);
    run(*db_, "INSERT INTO nights (digest) VALUES (?) ON CONFLICT DO NOTHING", {std::string("d")});
    // The other program's insert of the same night waits for this transaction to end.
    const std::string message = failureMessage(
        [&] {
            run(*other, "INSERT INTO nights (digest) VALUES (?) ON CONFLICT DO NOTHING",
                {std::string("d")});
        },
        Kind::Busy);
    EXPECT_NE(message.find("занят"), std::string::npos) << message;
    db_->commit();
    run(*other, "INSERT INTO nights (digest) VALUES (?) ON CONFLICT DO NOTHING",
        {std::string("d")});
    EXPECT_EQ(run(*other, "SELECT COUNT(*) FROM nights").at(0).at(0), SqlValue(std::int64_t{1}));
}

TEST_F(PgDriverTest, WritesTheServerDoesNotAllowAreReadOnly) {
    db_->execute("CREATE TABLE t (x BIGINT)");
    static int readers = 0;
    const std::string reader = "reader_" + std::to_string(++readers);
    db_->execute("CREATE ROLE " + reader + " LOGIN");
    const auto asReader = openPostgresql(asUser(reader));
    failureMessage([&] { run(*asReader, "INSERT INTO t (x) VALUES (?)", {std::int64_t{1}}); },
                   Kind::ReadOnly);

    db_->execute("SET default_transaction_read_only = on");
    failureMessage([&] { run(*db_, "INSERT INTO t (x) VALUES (?)", {std::int64_t{1}}); },
                   Kind::ReadOnly);
}

TEST_F(PgDriverTest, TextWithAZeroCharacterIsRefusedNotCut) {
    db_->execute("CREATE TABLE t (name TEXT)");
    failureMessage(
        [&] { run(*db_, "INSERT INTO t (name) VALUES (?)", {std::string("Ив\0анов", 13)}); },
        Kind::Refused);
    EXPECT_TRUE(run(*db_, "SELECT name FROM t").empty());
}

TEST_F(PgDriverTest, AServerThatGoesAwayIsUnreachableAndWhatWasCommittedStays) {
    db_->execute("CREATE TABLE t (x BIGINT)");
    db_->begin(true);
    run(*db_, "INSERT INTO t (x) VALUES (?)", {std::int64_t{1}});
    db_->commit();

    server_->stop();
    const std::string lost = failureMessage(
        [&] { run(*db_, "INSERT INTO t (x) VALUES (?)", {std::int64_t{2}}); }, Kind::Unreachable);
    EXPECT_NE(lost.find("потеряна"), std::string::npos) << lost;
    db_->rollback();  // on a lost connection: nothing to do, and nothing thrown
    const std::string down = failureMessage([&] { openPostgresql(uri_); }, Kind::Unreachable);
    EXPECT_NE(down.find("не отвечает"), std::string::npos) << down;

    server_->start();
    const auto again = openPostgresql(uri_);
    EXPECT_EQ(run(*again, "SELECT x FROM t").size(), 1U);
}

#endif

}  // namespace
}  // namespace npt::archive
