"""A host under a uid of its own: tests run as root, who reads every file whatever its mode."""

import os

import tembrin_host


def setpriv_argv(uid):
    """The host's command line under uid and gid `uid`, without supplementary groups."""
    return ["setpriv", f"--reuid={uid}", f"--regid={uid}", "--clear-groups",
            tembrin_host.options().host]


def as_user(uid, extra_args=(), **kw):
    """A host under `uid` when run as root; as the caller otherwise."""
    if os.geteuid() != 0:
        return tembrin_host.Host(extra_args=extra_args, **kw)
    argv = setpriv_argv(uid)
    return tembrin_host.Host(host_path=argv[0], extra_args=argv[1:] + list(extra_args), **kw)


def chown_tree(root, uid):
    if os.geteuid() != 0:
        return
    os.chown(root, uid, uid)
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            os.lchown(os.path.join(folder, name), uid, uid)
