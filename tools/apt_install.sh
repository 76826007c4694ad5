# shellcheck shell=bash
# Sourced by the scripts that install what a fresh Debian machine lacks.
# apt_install PACKAGE...: installs them without their recommendations, through
# sudo unless root, waiting while another install holds the lock; the package
# lists are updated first, once (set apt_updated=no to have them updated again).
sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo=sudo; fi
apt_updated=no
apt_install() {
    if [[ $apt_updated == no ]]; then
        $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
        apt_updated=yes
    fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 \
        install -y -qq --no-install-recommends "$@" >/dev/null
}
