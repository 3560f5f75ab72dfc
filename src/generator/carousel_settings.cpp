/*
 * Supplies the sample picture and arrow addresses that a default-constructed CarouselSettings
 * starts from; as constant-initialised pointers they are set before any dynamic initialisation
 * runs.
 */
#include "generator/carousel_settings.h"

namespace zova {

const char* const kDefaultPictureAddress =
    "http://img10.360buyimg.com/cms/jfs/t553/167/449346742/129663/5d83c2d9/5469b3b5Nec581e09.jpg";
const char* const kDefaultLeftArrowAddress =
    "http://img10.360buyimg.com/cms/jfs/t649/165/631798523/3086/d62000fe/54773cd1Nd043e04c.png";
const char* const kDefaultRightArrowAddress =
    "http://img10.360buyimg.com/cms/jfs/t514/352/624938841/3080/e0e6ce5f/54773cd1Nfbcb536a.png";

}  // namespace zova
