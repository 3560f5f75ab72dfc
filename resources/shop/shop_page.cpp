/*
 * Returns the embedded page as a view of its bytes and separate length, uncopied.
 */
#include "shop/shop_page.h"

extern const unsigned char shop_page_gbk[];
extern const unsigned long shop_page_gbk_size;

namespace zova::resources {

std::string_view shopPageGbk() { return {reinterpret_cast<const char*>(shop_page_gbk), shop_page_gbk_size}; }

}  // namespace zova::resources
