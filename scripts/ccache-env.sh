# Sourced by the build scripts: the compiler cache keys each object by paths
# relative to the checkout and not by the build folder, so that another
# clone of the project (a CI run's clean clone) reuses what this one built.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
