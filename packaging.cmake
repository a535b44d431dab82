# The Debian package, made by CPack from the install rules of this build:
# cpack -G DEB in the build folder writes ride-estimate_VERSION_ARCH.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ride-estimate)
set(CPACK_PACKAGE_VENDOR "ride_estimate")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "estimate a bicycle ride over a GPX, FIT or TCX route")
set(CPACK_PACKAGE_DESCRIPTION
    "ride_estimate reads a route as a GPX file, from any route planner, phone
or GPS, or a recorded ride as a GPX, FIT (bike computers, watches) or TCX
(Garmin Connect, Strava) file, and the power in watts the rider sustains,
simulates the ride second by second (rolling resistance, air resistance,
gravity on the slope, walking where the climb is too steep) and reports the
length, the climb, the riding time, the energy spent and two difficulty
indices: the ride's energy over that of the same distance on the flat (how
much the terrain hardens each kilometre), and over that of 100 km on the
flat (the ride's size). It also writes a detail file of the rider's time,
distance, speed and slope along the route.

The rider's power and descent speed can be learnt from reference rides
recorded with their times (GPX, FIT or TCX); the day can be planned (stops,
arrival, food, climbs, days of a tour); the ride can be drawn as an SVG
chart (elevation coloured by slope, speed, walking), and the figures of many
routes written as JSON lines for scripts. The dialogue and the reports are in
French.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ride_estimate <ride_estimate@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the shared libraries the program uses (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
