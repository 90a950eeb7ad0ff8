// SPDX-FileCopyrightText: 2026 the npt-desk authors
// SPDX-License-Identifier: GPL-3.0-or-later
// The archive's connection to a PostgreSQL server: the archive's "?" parameters become "$1",
// "$2", ..., each value goes with its own type so that the server need not guess it, results
// come back as text and are read by their column's type, and the server's SQLSTATE says what
// kind of failure the doctor is told about.
#include "archive/pg_connection.h"

#include <libpq-fe.h>

#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace npt::archive {
namespace {

using namespace std::string_view_literals;
using Kind = ArchiveError::Kind;

struct ConnFinish {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct ResultClear {
    void operator()(PGresult* result) const { PQclear(result); }
};
struct MemFree {
    void operator()(unsigned char* bytes) const { PQfreemem(bytes); }
};
using Conn = std::unique_ptr<PGconn, ConnFinish>;
using Result = std::unique_ptr<PGresult, ResultClear>;

// The built-in types' OIDs (pg_type), fixed in every server version.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kTextOid = 25;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kNumericOid = 1700;

// ---- passwords kept out of messages ----

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "%xx" sequences as libpq reads them in a URI; a malformed one stays as written.
std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// A connection string as a message may show it, and the passwords it held, to be blotted out
// of libpq's own text too.
struct Shown {
    std::string text;
    std::vector<std::string> secrets;
    // Where the password ends is a guess (an "@" or "/" written inside it unescaped): libpq may
    // have read the URI otherwise and quote a piece of the password, so its text is left out.
    bool guessed = false;

    void addSecret(std::string_view secret) {
        if (!secret.empty()) {
            secrets.emplace_back(secret);
            std::string decoded = percentDecoded(secret);
            if (decoded != secret) {
                secrets.push_back(std::move(decoded));
            }
        }
    }
};

// postgresql://user:password@host:port/database?name=value&...
Shown shownUri(std::string_view scheme, std::string_view rest) {
    Shown shown;
    const std::size_t queryAt = rest.find('?');
    std::string_view beforeQuery = rest.substr(0, queryAt);
    std::string_view query =
        queryAt == std::string_view::npos ? std::string_view() : rest.substr(queryAt + 1);

    // The user's part ends at the last "@" before the query, so that an "@" the password holds
    // unescaped does not leave the rest of it behind.
    std::string head(scheme);
    const std::size_t at = beforeQuery.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view userPart = beforeQuery.substr(0, at);
        const std::size_t colon = userPart.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view password = userPart.substr(colon + 1);
            shown.addSecret(password);
            shown.guessed = password.find_first_of("@/") != std::string_view::npos;
            head += userPart.substr(0, colon);
            head += beforeQuery.substr(at);
        } else {
            head += beforeQuery;
        }
    } else {
        head += beforeQuery;
    }

    std::string kept;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t eq = item.find('=');
        if (percentDecoded(item.substr(0, eq)) == "password") {
            if (eq != std::string_view::npos) {
                shown.addSecret(item.substr(eq + 1));
            }
            continue;
        }
        if (!kept.empty()) {
            kept += '&';
        }
        kept += item;
    }
    shown.text = kept.empty() ? head : head + "?" + kept;
    return shown;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// host=... user=... password='...' ...: libpq's other form of a connection string.
Shown shownKeywords(std::string_view text) {
    Shown shown;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        while (i < text.size() && isSpace(text[i])) {
            ++i;
        }
        const std::size_t keyStart = i;
        while (i < text.size() && text[i] != '=' && !isSpace(text[i])) {
            ++i;
        }
        const std::string_view key = text.substr(keyStart, i - keyStart);
        while (i < text.size() && isSpace(text[i])) {
            ++i;
        }
        if (i < text.size() && text[i] == '=') {
            ++i;
        }
        while (i < text.size() && isSpace(text[i])) {
            ++i;
        }
        std::string value;
        if (i < text.size() && text[i] == '\'') {
            for (++i; i < text.size() && text[i] != '\''; ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) {
                    ++i;
                }
                value += text[i];
            }
            if (i < text.size()) {
                ++i;
            }
        } else {
            for (; i < text.size() && !isSpace(text[i]); ++i) {
                if (text[i] == '\\' && i + 1 < text.size()) {
                    ++i;
                }
                value += text[i];
            }
        }
        if (key == "password") {
            if (!value.empty()) {
                shown.secrets.push_back(value);
            }
        } else {
            shown.text += text.substr(start, i - start);
        }
    }
    const std::size_t begin = shown.text.find_first_not_of(" \t\n\r\f");
    shown.text = begin == std::string::npos ? std::string() : shown.text.substr(begin);
    return shown;
}

Shown shownConnectionString(std::string_view text) {
    for (const std::string_view scheme : {"postgresql://"sv, "postgres://"sv}) {
        if (text.starts_with(scheme)) {
            return shownUri(scheme, text.substr(scheme.size()));
        }
    }
    if (text.find('=') != std::string_view::npos) {
        return shownKeywords(text);
    }
    return Shown{std::string(text), {}, false};
}

// The first line of a libpq or server message, its runs of blanks made one space.
std::string oneLine(std::string_view text) {
    text = text.substr(0, text.find('\n'));
    std::string out;
    for (const char c : text) {
        if (isSpace(c)) {
            if (!out.empty() && out.back() != ' ') {
                out += ' ';
            }
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// What libpq said of a failed connection, for the message's end: the first line, without the
// "connection to server at ... failed:" the URI already tells, the password blotted out.
std::string connectionDetail(const char* libpqText, const Shown& shown) {
    if (shown.guessed || libpqText == nullptr) {
        return {};
    }
    std::string detail = oneLine(libpqText);
    constexpr std::string_view kFailed = "failed: ";
    if (detail.starts_with("connection to server")) {
        const std::size_t failed = detail.find(kFailed);
        if (failed != std::string::npos) {
            detail.erase(0, failed + kFailed.size());
        }
    }
    for (const std::string& secret : shown.secrets) {
        if (detail.find(secret) == std::string::npos) {
            continue;
        }
        // A password of a few letters is found in ordinary words too: the text goes whole.
        if (secret.size() < 4) {
            return {};
        }
        for (std::size_t at = detail.find(secret); at != std::string::npos;
             at = detail.find(secret, at + 3)) {
            detail.replace(at, secret.size(), "***");
        }
    }
    return detail;
}

// ---- values ----

std::string doubleText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

ArchiveError unreadable(std::string_view text) {
    return ArchiveError(
        Kind::Other, "Ошибка архива на сервере: непонятное значение «" + std::string(text) + "»");
}

std::int64_t integerOf(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) {
        throw unreadable(text);
    }
    return value;
}

double realOf(std::string_view text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Only a numeric beyond a double's range: an integer part of more than 308 digits, or
        // none and more than 308 zeros after the point.
        const bool negative = text.starts_with('-');
        const std::string_view digits = text.substr(negative ? 1 : 0);
        const bool tiny =
            digits.substr(0, digits.find('.')).find_first_not_of('0') == std::string_view::npos;
        const double magnitude = tiny ? 0.0 : HUGE_VAL;
        return negative ? -magnitude : magnitude;
    }
    if (ec != std::errc() || end != text.data() + text.size()) {
        throw unreadable(text);
    }
    return value;
}

// A numeric as SQLite gives a number of its NUMERIC columns: an integer when it is one (a SUM
// of integers, which PostgreSQL makes numeric), else a real.
SqlValue numericOf(std::string_view text) {
    std::int64_t integer = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), integer);
    if (ec == std::errc() && end == text.data() + text.size()) {
        return integer;
    }
    return realOf(text);
}

SqlValue valueOf(const PGresult* result, int row, int column, Oid type) {
    if (PQgetisnull(result, row, column) != 0) {
        return std::monostate();
    }
    const char* raw = PQgetvalue(result, row, column);
    const std::string_view text(raw, static_cast<std::size_t>(PQgetlength(result, row, column)));
    switch (type) {
        case kInt2Oid:
        case kInt4Oid:
        case kInt8Oid:
            return integerOf(text);
        case kFloat4Oid:
        case kFloat8Oid:
            return realOf(text);
        case kNumericOid:
            return numericOf(text);
        case kBoolOid:
            return std::int64_t{text == "t" ? 1 : 0};
        case kByteaOid: {
            std::size_t length = 0;
            const std::unique_ptr<unsigned char, MemFree> bytes(
                PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &length));
            if (!bytes) {
                throw std::bad_alloc();
            }
            return Blob{std::vector<std::uint8_t>(bytes.get(), bytes.get() + length)};
        }
        default:
            return std::string(text);
    }
}

// The archive's "?" as PostgreSQL's "$1", "$2", ...; a "?" inside quotes is text, not a
// parameter.
std::string numberedParameters(std::string_view sql, std::size_t& count) {
    std::string out;
    out.reserve(sql.size() + 16);
    char quote = 0;
    count = 0;
    for (const char c : sql) {
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$';
            out += std::to_string(++count);
        } else {
            out += c;
        }
    }
    return out;
}

// ---- failures ----

struct Failure {
    Kind kind;
    std::string_view what;
};

// What the doctor is told for a server's SQLSTATE.
Failure failureOf(std::string_view state) {
    if (state == "53100") {
        return {Kind::Full, "На сервере архива кончилось место на диске"};
    }
    if (state == "25006") {
        return {Kind::ReadOnly, "Архив на сервере открыт только для чтения"};
    }
    if (state == "42501") {
        return {Kind::ReadOnly, "Пользователю архива на сервере не дано право на это"};
    }
    if (state == "55P03") {
        return {Kind::Busy, "Архив на сервере занят другой программой дольше, чем можно ждать"};
    }
    if (state == "57014") {
        return {Kind::Busy, "Сервер архива не успел ответить, запрос прерван"};
    }
    if (state == "40001" || state == "40P01") {
        return {Kind::Busy,
                "Архив на сервере в это же время изменяла другая программа; "
                "повторите действие"};
    }
    if (state.starts_with("08") || state == "57P01" || state == "57P02" || state == "57P03") {
        return {Kind::Unreachable, "Связь с сервером архива потеряна"};
    }
    if (state == "23505") {
        return {Kind::Refused, "Такая запись в архиве на сервере уже есть"};
    }
    if (state.starts_with("23")) {
        return {Kind::Refused, "Архив на сервере не принял запись"};
    }
    if (state == "XX001" || state == "XX002") {
        return {Kind::Damaged, "Сервер сообщает, что данные архива повреждены"};
    }
    return {Kind::Other, "Ошибка архива на сервере"};
}

class PgConnection final : public SqlConnection {
  public:
    explicit PgConnection(Conn conn) : conn_(std::move(conn)) {}

    Dialect dialect() const override { return Dialect::Postgresql; }

    void execute(std::string_view sql) override {
        const std::string text(sql);
        checked(PQexec(conn_.get(), text.c_str()));
    }

    std::vector<SqlRow> query(std::string_view sql, std::span<const SqlValue> params) override {
        std::size_t count = 0;
        const std::string text = numberedParameters(sql, count);
        if (count != params.size()) {
            throw ArchiveError(Kind::Other, "Ошибка архива на сервере: запросу нужно " +
                                                std::to_string(count) + " значений, передано " +
                                                std::to_string(params.size()));
        }
        std::vector<std::string> texts(count);
        std::vector<const char*> values(count, nullptr);
        std::vector<int> lengths(count, 0);
        std::vector<int> formats(count, 0);
        // An unknown type (0) for NULL lets the server take the column's.
        std::vector<Oid> types(count, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const SqlValue& value = params[i];
            if (const auto* integer = std::get_if<std::int64_t>(&value)) {
                texts[i] = std::to_string(*integer);
                types[i] = kInt8Oid;
            } else if (const auto* real = std::get_if<double>(&value)) {
                texts[i] = doubleText(*real);
                types[i] = kFloat8Oid;
            } else if (const auto* string = std::get_if<std::string>(&value)) {
                if (string->find('\0') != std::string::npos) {
                    throw ArchiveError(Kind::Refused,
                                       "Архив на сервере не хранит текст с нулевым символом");
                }
                values[i] = string->c_str();
                types[i] = kTextOid;
            } else if (const auto* blob = std::get_if<Blob>(&value)) {
                if (blob->bytes.size() > static_cast<std::size_t>(INT_MAX)) {
                    throw ArchiveError(Kind::Refused, "Слишком большие данные для архива");
                }
                // Empty bytes still need a pointer: a null one would send NULL.
                values[i] =
                    blob->bytes.empty() ? "" : reinterpret_cast<const char*>(blob->bytes.data());
                lengths[i] = static_cast<int>(blob->bytes.size());
                formats[i] = 1;
                types[i] = kByteaOid;
            }
            if (!texts[i].empty()) {
                values[i] = texts[i].c_str();
            }
        }
        const Result result =
            checked(PQexecParams(conn_.get(), text.c_str(), static_cast<int>(count), types.data(),
                                 values.data(), lengths.data(), formats.data(),
                                 /*resultFormat=*/0));
        const int rows = PQntuples(result.get());
        const int columns = PQnfields(result.get());
        std::vector<Oid> columnTypes(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            columnTypes[static_cast<std::size_t>(c)] = PQftype(result.get(), c);
        }
        std::vector<SqlRow> out;
        out.reserve(static_cast<std::size_t>(rows));
        for (int r = 0; r < rows; ++r) {
            SqlRow& row = out.emplace_back();
            row.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                row.push_back(
                    valueOf(result.get(), r, c, columnTypes[static_cast<std::size_t>(c)]));
            }
        }
        return out;
    }

    // READ COMMITTED: the archive's writes that may meet another program's are
    // "INSERT ... ON CONFLICT DO NOTHING", which needs no stronger isolation.
    void begin(bool /*writes*/) override { execute("BEGIN"); }

    void commit() override {
        const Result result = checked(PQexec(conn_.get(), "COMMIT"));
        // A transaction that a failed statement aborted answers COMMIT with ROLLBACK.
        if (std::string_view(PQcmdStatus(result.get())) == "ROLLBACK") {
            throw ArchiveError(Kind::Other,
                               "Ошибка архива на сервере: действие прервано ошибкой, "
                               "его изменения не сохранены");
        }
    }

    void rollback() noexcept override { Result(PQexec(conn_.get(), "ROLLBACK")); }

  private:
    // The result when the statement succeeded; otherwise the failure as the doctor is told it.
    Result checked(PGresult* raw) {
        Result result(raw);
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ||
            status == PGRES_EMPTY_QUERY) {
            return result;
        }
        const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        const char* primary =
            result ? PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        if (primary == nullptr || *primary == '\0') {
            primary = result ? PQresultErrorMessage(result.get()) : "";
        }
        if (*primary == '\0') {
            primary = PQerrorMessage(conn_.get());
        }
        // A failure without a SQLSTATE is libpq's own: the connection lost (libpq may not yet
        // have marked it bad) or no memory for the result, which a new connection cures too.
        Failure failure = failureOf(state == nullptr ? ""sv : std::string_view(state));
        if (state == nullptr || PQstatus(conn_.get()) == CONNECTION_BAD) {
            failure = {Kind::Unreachable, "Связь с сервером архива потеряна"};
        }
        const std::string detail = oneLine(primary);
        throw ArchiveError(failure.kind, detail.empty()
                                             ? std::string(failure.what)
                                             : std::string(failure.what) + ": " + detail);
    }

    Conn conn_;
};

// A port that is not a number: libpq finds it only when it tries the host, and then counts it
// among the hosts that did not answer.
bool hasBadPort(PGconn* conn) {
    const std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(PQconninfo(conn),
                                                                               PQconninfoFree);
    for (const PQconninfoOption* option = options.get(); option && option->keyword; ++option) {
        if (option->val != nullptr && std::string_view(option->keyword) == "port") {
            const std::string_view ports(option->val);
            return ports.find_first_not_of("0123456789,") != std::string_view::npos;
        }
    }
    return false;
}

void ignoreNotice(void* /*context*/, const char* /*message*/) {}

}  // namespace

std::string uriForMessages(const std::string& uri) {
    return shownConnectionString(uri).text;
}

std::unique_ptr<SqlConnection> openPostgresql(const std::string& uri) {
    // The entries before the URI give way to the URI's own; the one after it overrides it.
    const char* const keywords[] = {"connect_timeout", "fallback_application_name", "dbname",
                                    "client_encoding", nullptr};
    const char* const values[] = {"10", "npt-desk", uri.c_str(), "UTF8", nullptr};
    const auto started = std::chrono::steady_clock::now();
    Conn conn(PQconnectdbParams(keywords, values, /*expand_dbname=*/1));
    if (!conn) {
        throw std::bad_alloc();
    }
    if (PQstatus(conn.get()) != CONNECTION_OK) {
        const Shown shown = shownConnectionString(uri);
        const std::string detail = connectionDetail(PQerrorMessage(conn.get()), shown);
        const bool badPort = hasBadPort(conn.get());
        conn.reset();
        // Whether the server answered at all, asked again of it: libpq tells a refused login
        // from a server not reached only so. A server that let the time run out is not asked
        // twice.
        PGPing answer = PQPING_NO_RESPONSE;
        if (badPort) {
            answer = PQPING_NO_ATTEMPT;
        } else if (std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
            answer = PQpingParams(keywords, values, /*expand_dbname=*/1);
        }
        std::string reason;
        switch (answer) {
            case PQPING_OK:
                reason = "сервер отказал во входе";
                break;
            case PQPING_REJECT:
                reason = "сервер пока не принимает подключений";
                break;
            case PQPING_NO_ATTEMPT:
                reason = "адрес сервера записан неверно";
                break;
            case PQPING_NO_RESPONSE:
                reason = "сервер не отвечает";
                break;
        }
        throw ArchiveError(Kind::Unreachable, "Не удалось подключиться к архиву на сервере «" +
                                                  shown.text + "»: " + reason +
                                                  (detail.empty() ? "" : " (" + detail + ")"));
    }
    PQsetNoticeProcessor(conn.get(), ignoreNotice, nullptr);
    auto connection = std::make_unique<PgConnection>(std::move(conn));
    // Another program's lock held longer than this fails the statement as Busy.
    connection->execute("SET lock_timeout = '10s'");
    return connection;
}

}  // namespace npt::archive
