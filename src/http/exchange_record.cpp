#include "http/exchange_record.h"

#include <charconv>

namespace zova {

namespace {

// The mark is the first field of a record. It is compared whole, so a request handed to
// decodeAnswer is refused, as is a record whose mark differs by one character.
constexpr std::string_view kRequestMark = "zova-fetch request 1";
constexpr std::string_view kAnswerMark = "zova-fetch answer 1";
constexpr std::size_t kLengthBytes = 8;

// Lowest byte first, whatever the host's own order: 300 (0x12C) goes out as 2C 01 and six zero
// bytes.
void putLength(std::string& out, std::uint64_t length) {
    for (std::size_t i = 0; i < kLengthBytes; ++i)
        out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
}

// The caller makes sure that 8 bytes are there. The cast through unsigned char keeps a byte of
// 0x80 or more from spreading its sign over the higher bits.
std::uint64_t lengthAt(std::string_view bytes) {
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < kLengthBytes; ++i)
        length |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return length;
}

class Writer {
public:
    Writer& field(std::string_view bytes) {
        putLength(fields_, bytes.size());
        fields_.append(bytes);
        return *this;
    }
    Writer& number(long long value) { return field(std::to_string(value)); }
    // The total goes in front but is known only once the last field is in, so the fields are
    // gathered first.
    std::string record() const {
        std::string out;
        putLength(out, fields_.size());
        return out + fields_;
    }

private:
    std::string fields_;
};

// Reads the fields of one record; any field missing or cut short makes it fail.
class Reader {
public:
    // Holds only a view: the caller's bytes must outlive the reader and the views that field()
    // gives out.
    explicit Reader(std::string_view fields) : rest_(fields) {}
    std::optional<std::string_view> field() {
        if (rest_.size() < kLengthBytes) return std::nullopt;
        const std::uint64_t length = lengthAt(rest_);
        // Subtracting on this side cannot wrap, as 8 bytes are known to be there; adding 8 to a
        // huge length could. A failure leaves rest_ where it was, so later reads fail too.
        if (length > rest_.size() - kLengthBytes) return std::nullopt;
        const std::string_view bytes = rest_.substr(kLengthBytes, length);
        rest_.remove_prefix(kLengthBytes + length);
        return bytes;
    }
    // The number must fill the field: an empty one, or "12x", where parsing stops before the end,
    // gives nullopt.
    std::optional<long long> number() {
        const auto bytes = field();
        long long value = 0;
        if (!bytes || bytes->empty() ||
            std::from_chars(bytes->data(), bytes->data() + bytes->size(), value).ptr != bytes->data() + bytes->size())
            return std::nullopt;
        return value;
    }
    bool atEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

// The fields of a whole record of this kind, after its mark; nullopt otherwise.
std::optional<Reader> openRecord(std::string_view bytes, std::string_view mark) {
    const auto size = recordSize(bytes);
    if (!size || *size != bytes.size()) return std::nullopt;
    Reader reader(bytes.substr(kLengthBytes));
    const auto first = reader.field();
    if (!first || *first != mark) return std::nullopt;
    return reader;
}

}  // namespace

std::optional<std::uint64_t> recordSize(std::string_view bytes) {
    if (bytes.size() < kLengthBytes) return std::nullopt;
    const std::uint64_t fields = lengthAt(bytes);
    // Past this limit the sum below would wrap to a small size and look like a short record.
    if (fields > UINT64_MAX - kLengthBytes) return std::nullopt;
    return fields + kLengthBytes;
}

std::string encodeRequest(const Text& url, const HttpOptions& options) {
    Writer writer;
    // Cookies take two fields, a flag and the text, so that no cookies and empty cookies stay
    // apart. The cancel flag is sampled here once; raising it later does not reach the record.
    writer.field(kRequestMark)
        .field(url.view())
        .number(options.method)
        .field(options.postText.view())
        .number(options.cookies ? 1 : 0)
        .field(options.cookies ? options.cookies->view() : std::string_view())
        .field(options.extraHeaders.view())
        .number(options.noRedirect ? 1 : 0)
        .field(options.postBytes)
        .field(options.proxy.view())
        .field(options.receivedCookies.view())
        .field(options.responseHeaders.view())
        .number(options.connectTimeoutSeconds)
        .number(options.stallTimeoutSeconds)
        .field(options.testCaFile)
        .number(options.cancel && options.cancel->load() ? 1 : 0)
        .number(static_cast<long long>(options.maximumBodyBytes));
    return writer.record();
}

std::optional<ExchangeRequest> decodeRequest(std::string_view bytes) {
    auto reader = openRecord(bytes, kRequestMark);
    if (!reader) return std::nullopt;
    ExchangeRequest request;
    HttpOptions& options = request.options;
    const auto url = reader->field();
    const auto method = reader->number();
    const auto postText = reader->field();
    const auto hasCookies = reader->number();
    const auto cookies = reader->field();
    const auto extraHeaders = reader->field();
    const auto noRedirect = reader->number();
    const auto postBytes = reader->field();
    const auto proxy = reader->field();
    const auto receivedCookies = reader->field();
    const auto responseHeaders = reader->field();
    const auto connectTimeout = reader->number();
    const auto stallTimeout = reader->number();
    const auto caFile = reader->field();
    const auto cancelled = reader->number();
    const auto maximumBody = reader->number();
    // One check serves all the fields, since reading on after a failure does no harm. A negative
    // body limit is refused because the cast to size_t would make it a huge one.
    if (!url || !method || !postText || !hasCookies || !cookies || !extraHeaders || !noRedirect || !postBytes ||
        !proxy || !receivedCookies || !responseHeaders || !connectTimeout || !stallTimeout || !caFile || !cancelled ||
        !maximumBody || *maximumBody < 0 || !reader->atEnd())
        return std::nullopt;
    request.url = Text(*url);
    options.method = static_cast<int>(*method);
    options.postText = Text(*postText);
    if (*hasCookies != 0) options.cookies = Text(*cookies);
    options.extraHeaders = Text(*extraHeaders);
    options.noRedirect = *noRedirect != 0;
    options.postBytes = std::string(*postBytes);
    options.proxy = Text(*proxy);
    options.receivedCookies = Text(*receivedCookies);
    options.responseHeaders = Text(*responseHeaders);
    options.connectTimeoutSeconds = static_cast<long>(*connectTimeout);
    options.stallTimeoutSeconds = static_cast<long>(*stallTimeout);
    options.testCaFile = std::string(*caFile);
    // Kept beside the options, whose cancel is a pointer the receiver must set to a flag of its
    // own.
    request.cancelled = *cancelled != 0;
    options.maximumBodyBytes = static_cast<std::size_t>(*maximumBody);
    return request;
}

std::string encodeAnswer(const std::string& body, const HttpOptions& options) {
    Writer writer;
    writer.field(kAnswerMark)
        .field(body)
        .number(options.cookies ? 1 : 0)
        .field(options.cookies ? options.cookies->view() : std::string_view())
        .field(options.receivedCookies.view())
        .field(options.responseHeaders.view())
        .number(options.status)
        .field(options.failure)
        .number(static_cast<long long>(options.failureKind));
    return writer.record();
}

std::optional<ExchangeAnswer> decodeAnswer(std::string_view bytes) {
    auto reader = openRecord(bytes, kAnswerMark);
    if (!reader) return std::nullopt;
    const auto body = reader->field();
    const auto hasCookies = reader->number();
    const auto cookies = reader->field();
    const auto receivedCookies = reader->field();
    const auto responseHeaders = reader->field();
    const auto status = reader->number();
    const auto failure = reader->field();
    const auto failureKind = reader->number();
    if (!body || !hasCookies || !cookies || !receivedCookies || !responseHeaders || !status || !failure ||
        !failureKind || *failureKind < 0 || *failureKind > static_cast<long long>(HttpFailure::Other) ||
        !reader->atEnd())
        return std::nullopt;
    ExchangeAnswer answer;
    answer.body = std::string(*body);
    if (*hasCookies != 0) answer.cookies = Text(*cookies);
    answer.receivedCookies = Text(*receivedCookies);
    answer.responseHeaders = Text(*responseHeaders);
    answer.status = static_cast<int>(*status);
    answer.failure = std::string(*failure);
    answer.failureKind = static_cast<HttpFailure>(*failureKind);
    return answer;
}

void applyAnswer(ExchangeAnswer&& answer, HttpOptions& options) {
    options.cookies = std::move(answer.cookies);
    options.receivedCookies = std::move(answer.receivedCookies);
    options.responseHeaders = std::move(answer.responseHeaders);
    options.status = answer.status;
    options.failure = std::move(answer.failure);
    options.failureKind = answer.failureKind;
}

}  // namespace zova
