#pragma once
// The secure-socket layer: TLS client sessions over a connected socket whose
// encrypted bytes pass through two caller-supplied callbacks.
//
//   brell_initialize       loads the key ring and makes the process-wide
//                          client context that later sessions use
//   brell_secure_soc_init  runs the client handshake on a connected socket
//                          and returns a session handle (0 on failure, with
//                          the reason in the block's `error`)
//   brell_secure_soc_read / brell_secure_soc_write / brell_secure_soc_close
//   brell_stash_password   reads the key-ring password from a stash file
//
// Everything runs on the caller's thread; nothing here is thread-safe.
//
// Protocol. The legacy name "SSLV3" (the only version and security type
// accepted; a null version means "SSLV3") stands for TLS 1.2 or later. The
// peer's certificate chain is always verified against the trusted
// certificates of the key ring, and, when the caller names the peer, the
// name (a DNS name, or an IPv4/IPv6 literal) is checked against the
// certificate. The legacy cipher specifications are checked for form only
// (V2: digits 1-7; V3: pairs of hexadecimal digits); the cipher suites
// themselves are the library's current secure defaults.
//
// Key-ring file (text, at most 1 MiB): PEM blocks, anything outside the
// blocks is ignored.
//   -----BEGIN CERTIFICATE-----            one or more; every certificate
//                                           that is not the client
//                                           certificate is a trusted CA
//   -----BEGIN PRIVATE KEY-----            optional client key, PKCS#8, or
//   -----BEGIN ENCRYPTED PRIVATE KEY-----  the same encrypted with the
//                                           key-ring password (PKCS#8/PBES2)
// With a key, the certificate whose public key matches it is the client
// certificate. Other block types, a second key, a key without its
// certificate, or no trusted certificate make the key ring invalid (3); an
// encrypted key that the password does not open gives 4; an expired client
// certificate gives 105.
//
// Stash file (text, at most 1,024 bytes):
//   line 1  "QW5250 STASH 1"
//   line 2  "plain:" followed by the password, or
//           "xor:" followed by the password as hexadecimal digit pairs, byte
//           i stored as password[i] XOR ((0xA5 + 29 * i) mod 256)
// then an optional final newline; lines end in "\n" (a "\r" before it is
// allowed). The password is 1 to 128 bytes, none of them NUL, CR or LF. The
// obfuscation only keeps the password from being read at a glance: the
// stash file must be readable by its owner only.

#include <cstddef>
#include <cstdint>

// The callbacks through which every encrypted byte passes: recv and send on
// `fd`, with their results (a count; 0 from read at end of connection; -1
// with errno set, EAGAIN/EWOULDBLOCK when the socket is not ready). The
// write callback must not raise SIGPIPE (send with MSG_NOSIGNAL): closing
// alerts are written to peers that may have gone.
using brell_read_callback = int (*)(int fd, void* buffer, int length);
using brell_write_callback = int (*)(int fd, const void* data, int length);

// A secure session; 0 is never a valid handle. Handles are not reused, so a
// stale or closed handle is reported (-101), never followed.
using brell_handle = std::uint64_t;

struct brell_init_block {
  const char* version;           // "SSLV3" or null
  const char* keyring_file;      // the key ring (above)
  const char* keyring_password;  // opens an encrypted client key; may be null
  long v2_timeout;               // seconds, 0-100; 0 for the default (100)
  long v3_timeout;               // seconds, 0-86,400; 0 for the default (1,000);
                                 // the lifetime of a negotiated session
};

// Results of brell_initialize.
enum : int {
  BRELL_INIT_OK = 0,
  BRELL_INIT_IO_ERROR = 1,
  BRELL_INIT_CANNOT_OPEN = 2,  // also: not a regular file, or open to group or others
  BRELL_INIT_BAD_FORMAT = 3,
  BRELL_INIT_BAD_PASSWORD = 4,
  BRELL_INIT_NO_MEMORY = 5,
  BRELL_INIT_CIPHER_SPECS = 100,
  BRELL_INIT_NOTHING_SUPPLIED = 101,  // no key-ring file
  BRELL_INIT_BAD_HANDSHAKE_TYPE = 102,
  BRELL_INIT_BAD_V2_TIMEOUT = 103,
  BRELL_INIT_BAD_V3_TIMEOUT = 104,
  BRELL_INIT_CERT_EXPIRED = 105,
};

// Loads the key ring and replaces the process-wide client context. Sessions
// already running keep the context they started with.
int brell_initialize(const brell_init_block* block);

struct brell_soc_block {
  int fd;                  // the connected socket (the library never closes it)
  int timeout_ms;          // bound on the handshake and on a write that must
                           // wait for the peer's renegotiation; 0 for the
                           // default (30,000 ms)
  const char* peer_name;   // the name the peer must prove; null or "" for none
  char security_type_used[16];  // filled in: "TLSV12" or "TLSV13"
  const char* security_type;    // "SSLV3"
  const char* v2_cipher_specs;
  const char* v3_cipher_specs;
  brell_read_callback read_fn;
  brell_write_callback write_fn;
  // Results.
  unsigned char v2_cipher_used[3];  // always zero (no version-2 sessions)
  char v3_cipher_used[2];           // low byte of the negotiated suite, 2 hex digits
  int error;                        // 0 or a BRELL_SOC_* code
};

// Errors of brell_secure_soc_init.
enum : int {
  BRELL_SOC_OK = 0,
  BRELL_SOC_NO_CIPHERS = -1,          // no protocol version or suite in common
  BRELL_SOC_NO_CERTIFICATE = -2,      // the peer showed no certificate, or wants ours
  BRELL_SOC_BAD_CERTIFICATE = -4,     // expired, not yet valid or otherwise unusable
  BRELL_SOC_UNSUPPORTED_CERT = -6,    // too weak a key or digest
  BRELL_SOC_IO_ERROR = -10,           // the socket failed
  BRELL_SOC_BAD_MESSAGE = -11,        // the peer does not speak TLS
  BRELL_SOC_BAD_MAC = -12,
  BRELL_SOC_UNSUPPORTED = -13,        // protocol version refused
  BRELL_SOC_BAD_CERT_SIGNATURE = -14,
  BRELL_SOC_UNKNOWN_ISSUER = -15,     // the chain ends at no trusted certificate
  BRELL_SOC_BAD_PEER = -16,           // the certificate is not for the named peer
  BRELL_SOC_PERMISSION_DENIED = -17,
  BRELL_SOC_SELF_SIGNED = -18,
  BRELL_SOC_NO_MEMORY = -20,
  BRELL_SOC_BAD_STATE = -21,          // brell_initialize has not succeeded
  BRELL_SOC_SOCKET_CLOSED = -22,      // the peer closed during the handshake
  BRELL_SOC_INIT_FAILED = -23,
  BRELL_SOC_HANDLE_FAILED = -24,
  BRELL_SOC_TIMEOUT = -30,            // no handshake within timeout_ms
  BRELL_SOC_BAD_V2_CIPHER = -40,
  BRELL_SOC_BAD_V3_CIPHER = -41,
  BRELL_SOC_BAD_SECURITY_TYPE = -42,
  BRELL_SOC_NO_READ_FUNCTION = -43,
  BRELL_SOC_NO_WRITE_FUNCTION = -44,
  BRELL_SOC_UNKNOWN = -99,
};

// Runs the handshake (the socket may be blocking or not; the handshake is
// bounded by timeout_ms either way and leaves the socket's mode as it was).
// Returns the session's handle, or 0 with block->error set.
brell_handle brell_secure_soc_init(brell_soc_block* block);

// Results of reads and writes besides a count.
enum : int {
  BRELL_RC_BAD_BUFFER = -100,   // null buffer or size below 1
  BRELL_RC_BAD_HANDLE = -101,
  BRELL_RC_TIMEOUT = -102,      // a renegotiation stalled a write (or a read's answer)
                                // for timeout_ms; the session is dead
  BRELL_RC_WOULD_BLOCK = -103,  // read: no complete record yet; write: the socket
                                // is full (errno EAGAIN either way)
  BRELL_RC_FAILED = -104,       // socket or protocol failure; the session is dead
};

// Reads decrypted data: a count, 0 when the peer closed the session
// cleanly, or a BRELL_RC_* code. On a non-blocking socket a partly arrived
// record reads as BRELL_RC_WOULD_BLOCK.
int brell_secure_soc_read(brell_handle handle, void* buffer, int size);
// Writes what the socket takes now, without waiting for room: a count from
// 1 to `length`, BRELL_RC_WOULD_BLOCK when the socket is full, or another
// BRELL_RC_* code. After BRELL_RC_WOULD_BLOCK the session may already hold
// some of the bytes: the next write must offer the same bytes again (from
// any address, and possibly followed by more), once the socket is writable.
// Only while the peer renegotiates does a write wait (up to timeout_ms).
int brell_secure_soc_write(brell_handle handle, const void* data, int length);
// Sends the closing alert (without waiting for the peer's) and releases the
// session. The socket stays open. 0, or BRELL_RC_BAD_HANDLE.
int brell_secure_soc_close(brell_handle handle);

// The key-ring password held in a stash file, or null when the file is
// missing, unreadable, open to group or others (logged) or not a stash file. Release it with
// brell_free_password, which also wipes it.
char* brell_stash_password(const char* stash_file);
void brell_free_password(char* password);
