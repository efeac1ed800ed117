/* md5.h - the MD5 digest as 32 lower-case hex digits (the hash that SQL test
 * files give for long results). */
#ifndef KORV_TESTS_QDB_MD5_H
#define KORV_TESTS_QDB_MD5_H

#include <cstdint>
#include <string>

namespace qdbtest {

class Md5 {
  public:
    Md5();
    void update(const void *data, size_t n);
    void update(const std::string &s) { update(s.data(), s.size()); }
    std::string hex();

  private:
    void block(const unsigned char *p);
    uint32_t h_[4];
    unsigned char buf_[64];
    uint64_t length_ = 0;
};

} // namespace qdbtest

#endif
