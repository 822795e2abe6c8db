// The sync of a file or a folder (fsync) under the run's Asyncify: the
// program sleeps until the folder's syncfs (page.js) has stored what it
// changed, and the call fails with EIO when that could not be stored. (The
// library's own fd_sync wakes with a function in place of the error number,
// which the program reads as success.)
mergeInto(LibraryManager.library, {
  fd_sync__deps: ['$SYSCALLS', '$Asyncify', '$FS'],
  fd_sync__sig: 'ii',
  fd_sync: function (fd) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      return Asyncify.handleSleep(function (wakeUp) {
        var mount = stream.node.mount;
        if (!mount.type.syncfs) return wakeUp(0);
        mount.type.syncfs(mount, false, function (err) { wakeUp(err ? {{{ cDefine('EIO') }}} : 0); });
      });
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  }
});
