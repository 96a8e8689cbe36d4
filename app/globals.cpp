#include "globals.h"

cv::VideoCapture videoSource;
cv::Mat overlayPicture;
cv::Mat shownFrame;
bool overlayEnabled = false;
