#pragma once
// The Windows registry, kept in text files on Linux.
//
// The functions below have the platform's names, parameters and result codes
// (the ANSI flavour: names and string data are bytes), so code written
// against the registry reads as it would on Windows. reg::TRegistry
// (tregistry.h) is the thin object over them.
//
// Hives
//   HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER are one file each in the
//   registry folder: $VANTOREL_REGISTRY, or ~/.config/vantorel/registry when
//   that is unset. The folder is resolved at every call that names a
//   predefined key, so a process may point it elsewhere at run time.
//     HKEY_LOCAL_MACHINE.reg   the hive        HKEY_LOCAL_MACHINE.lock   its writers' lock
//     HKEY_CURRENT_USER.reg                    HKEY_CURRENT_USER.lock
//   HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\Software\Classes (the machine
//   half of the platform's merged view; it reads as an empty key while that
//   key does not exist). HKEY_USERS, HKEY_PERFORMANCE_DATA,
//   HKEY_CURRENT_CONFIG and HKEY_DYN_DATA are refused with
//   ERROR_INVALID_HANDLE: performance data belongs to platform/winapi.
//   Folders are created with mode 0700, files with mode 0600.
//
// Keys and values
//   A key path is split at "\" only; "/" is an ordinary character of a name.
//   Leading and trailing "\" are ignored; an empty name between two "\" is
//   ERROR_INVALID_PARAMETER, as is a key name over 255 bytes, a value name
//   over 16383 bytes or a key more than 512 levels deep. Key and value names
//   compare without regard to case for A-Z (other bytes compare exactly) and
//   keep the case they were created with. Subkeys enumerate in the
//   platform's order (names compared upper-cased); values in the order they
//   were created. Value data is kept byte for byte whatever its type: the
//   type is a label, as on the platform.
//
// Access rights are checked as the platform does: querying or enumerating
// values needs KEY_QUERY_VALUE, setting or deleting them KEY_SET_VALUE,
// enumerating subkeys KEY_ENUMERATE_SUB_KEYS, creating a subkey that does not
// exist yet KEY_CREATE_SUB_KEY; otherwise ERROR_ACCESS_DENIED.
//
// Writers and readers
//   A write takes flock(LOCK_EX) on the hive's lock file, re-reads the hive
//   if another process changed it, applies the change to a copy, writes the
//   copy to "<hive>.reg.tmp", fsyncs it, renames it over the hive and fsyncs
//   the folder. A reader never sees a half-written file and takes no lock.
//   A process keeps the parsed hive and the file it came from open; each call
//   stats the hive path and re-reads it when the inode, size or modification
//   time differ, so a process sees another's commits at its next call.
//   Measured (bench/registry): reading a value of an unchanged hive costs
//   about 2 us, re-reading a hive of 40 values about 16 us, hence the check.
//   Holding the old file open keeps its inode number from being reused, so a
//   replaced hive is always noticed.
//   A key handle names a path, not a key object: once the key is deleted (by
//   any process) calls on the handle give ERROR_KEY_DELETED, and a key
//   created again at the same path is seen through it.
//
// Batches
//   reg::Batch groups many writes to one hive into one file write, all or
//   nothing: see the class below. A write costs one fsync (about 0.4 ms on
//   ext4); a batch of any size costs the same.
//
// Damaged files
//   A hive file that does not parse gives ERROR_BADDB to every call on that
//   hive, writes included, so a hand-edited mistake is never overwritten
//   with an empty hive; fixing or removing the file ends it. An empty file
//   is an empty hive. A hive file larger than kMaxHiveBytes is not read at
//   all and counts as damaged: its size alone tells that it is no settings
//   file, and reading it whole would take the memory and the time of the
//   program that needs its settings.
//
// File format (version 1)
//   Text, one item per line, lines ending in "\n" (a "\r" before it is
//   ignored); blank lines and lines starting with ";" are ignored.
//     Vantorel Registry Hive 1                  first line, always
//     [HKEY_LOCAL_MACHINE\Software\Ombrelec]    a key: the hive name, "\", the path
//     "InstallPath"=sz:"/home/ann/vantorel/"    a value of the key above
//   Every key is listed (empty ones too), parents before children, subkeys
//   in enumeration order; values follow their key in enumeration order. The
//   default (unnamed) value has the name "". Value forms:
//     sz:"text"            REG_SZ: the text and one terminating NUL
//     expand_sz:"text"     REG_EXPAND_SZ: likewise
//     multi_sz:"a","b"     REG_MULTI_SZ: each text with its NUL, then one more
//                          NUL; "multi_sz:" alone is the data of a single NUL
//     dword:0000002a       REG_DWORD: 4 bytes, little-endian (read: 1 to 8
//                          hex digits, either case)
//     qword:000000000000002a  REG_QWORD: 8 bytes, little-endian (1 to 16)
//     hex:01,ff            REG_BINARY: the bytes ("hex:" alone is no bytes)
//     hex(T):01,ff         any type T (hex) with any bytes: REG_NONE, the
//                          types above when their data has another shape
//                          (a REG_SZ without its NUL, a 3-byte REG_DWORD), and
//                          every other type
//   Inside a quoted text, a key line and a value name, "%" and two hex digits
//   stand for one byte: a byte below 0x20, 0x7f, "%" and """ are always
//   written so (in key lines also "[" and "]"); other bytes, UTF-8 included,
//   stand as they are. So a NUL inside a string is %00, a newline %0a.

#include <cstdint>
#include <memory>
#include <string>

namespace reg {

using BYTE = std::uint8_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using REGSAM = DWORD;

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;

// The predefined keys have the platform's values.
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t{0x80000000});
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t{0x80000001});
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t{0x80000002});
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(std::uintptr_t{0x80000003});
inline HKEY const HKEY_PERFORMANCE_DATA = reinterpret_cast<HKEY>(std::uintptr_t{0x80000004});
inline HKEY const HKEY_CURRENT_CONFIG = reinterpret_cast<HKEY>(std::uintptr_t{0x80000005});
inline HKEY const HKEY_DYN_DATA = reinterpret_cast<HKEY>(std::uintptr_t{0x80000006});

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Result codes.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_OUTOFMEMORY = 14;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_DISK_FULL = 112;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_BADDB = 1009;
constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;
constexpr LONG ERROR_KEY_DELETED = 1018;

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = KEY_READ;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;
constexpr REGSAM GENERIC_ALL = 0x10000000;
constexpr REGSAM GENERIC_EXECUTE = 0x20000000;
constexpr REGSAM GENERIC_WRITE = 0x40000000;
constexpr REGSAM GENERIC_READ = 0x80000000;

// RegCreateKeyEx options and dispositions. A volatile key is kept like any
// other: nothing here outlives a reboot differently.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

// Sizes: "cch" counts characters (bytes) of a name, "cb" bytes of data. A
// name buffer's size includes room for the terminating NUL on the way in and
// excludes it on the way out. Keys carry no class (it reads as empty); a
// key's last write time is the modification time of its hive file.

LONG RegOpenKeyEx(HKEY hKey, const char* lpSubKey, DWORD ulOptions, REGSAM samDesired,
                  PHKEY phkResult);
LONG RegCreateKeyEx(HKEY hKey, const char* lpSubKey, DWORD Reserved, char* lpClass, DWORD dwOptions,
                    REGSAM samDesired, const void* lpSecurityAttributes, PHKEY phkResult,
                    DWORD* lpdwDisposition);
LONG RegCloseKey(HKEY hKey);
// With lpData null and lpcbData set, gives the size. A buffer too small gives
// ERROR_MORE_DATA with the size needed in *lpcbData.
LONG RegQueryValueEx(HKEY hKey, const char* lpValueName, DWORD* lpReserved, DWORD* lpType,
                     BYTE* lpData, DWORD* lpcbData);
LONG RegSetValueEx(HKEY hKey, const char* lpValueName, DWORD Reserved, DWORD dwType,
                   const BYTE* lpData, DWORD cbData);
// ERROR_NO_MORE_ITEMS once dwIndex passes the last subkey; ERROR_MORE_DATA
// when the name does not fit (*lpcchName is then left as it was).
LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, char* lpName, DWORD* lpcchName, DWORD* lpReserved,
                  char* lpClass, DWORD* lpcchClass, FILETIME* lpftLastWriteTime);
LONG RegEnumValue(HKEY hKey, DWORD dwIndex, char* lpValueName, DWORD* lpcchValueName,
                  DWORD* lpReserved, DWORD* lpType, BYTE* lpData, DWORD* lpcbData);
LONG RegDeleteValue(HKEY hKey, const char* lpValueName);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some, as on
// the platform). An empty lpSubKey deletes the key of hKey itself; a
// predefined key cannot be deleted.
LONG RegDeleteKey(HKEY hKey, const char* lpSubKey);
LONG RegQueryInfoKey(HKEY hKey, char* lpClass, DWORD* lpcchClass, DWORD* lpReserved,
                     DWORD* lpcSubKeys, DWORD* lpcbMaxSubKeyLen, DWORD* lpcbMaxClassLen,
                     DWORD* lpcValues, DWORD* lpcbMaxValueNameLen, DWORD* lpcbMaxValueLen,
                     DWORD* lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime);

// The folder holding the hive files, as resolved now.
std::string registryFolder();

// The largest hive file read: 64 MB (the program's settings take a few
// kilobytes).
inline constexpr std::int64_t kMaxHiveBytes = std::int64_t{64} << 20;

// What keeps the hive file of a predefined key (HKEY_LOCAL_MACHINE,
// HKEY_CURRENT_USER) from being read: the file, and the first line at fault
// of a damaged one. Empty when it reads (a missing file is an empty hive).
std::string hiveDamage(HKEY hKey);

// A string value of a damaged hive, read with the lines at fault left out
// (empty when it is not there): enough to find, say, where the program's
// log lives, to say there what is wrong. Never used to run on.
std::string salvagedString(HKEY hKey, const std::string& keyPath, const std::string& valueName);

namespace detail {
class HiveState;
}

// Many writes to one hive, written to its file once, all or nothing.
//
// The batch takes the hive's lock for its whole life, so other processes'
// writes to that hive wait and their readers keep seeing the last committed
// file. Inside it, the thread that began it reads and writes a private copy
// of the hive; other threads of the process keep reading the committed hive
// and their writes wait for the end of the batch. Commit writes the copy;
// destroying the batch without committing drops it, as does a process killed
// before Commit returns (the previous hive stays whole). A batch begun while
// the same thread already holds one on that hive joins it: only the
// outermost commits or drops. A batch belongs to the thread that began it and
// ends there; a process must not fork while it holds one.
//
// The property storage's save (empty a root key, then write its values one by
// one) runs inside one Batch.
class Batch {
 public:
  // hKey: a predefined key or any open key; the batch covers its hive.
  explicit Batch(HKEY hKey);
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // ERROR_SUCCESS while the batch is usable, then Commit's result. When
  // beginning failed (a damaged hive, an unwritable folder, an invalid key),
  // every write this thread makes to the hive until the batch ends gives
  // that code, and Commit gives it too.
  LONG Status() const { return status_; }
  // Writes the hive once. Later calls give the first call's result.
  LONG Commit();

 private:
  std::shared_ptr<detail::HiveState> hive_;
  LONG status_ = ERROR_SUCCESS;
  bool outermost_ = false;
  bool finished_ = false;
};

}  // namespace reg
