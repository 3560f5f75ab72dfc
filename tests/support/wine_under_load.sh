# Sourced by the scripts that run window test programs of the Windows build again and again
# under load (wine_exit_probe.sh, wine_window_suite_soak.sh): an X server, two busy loops on
# the CPUs the runs are pinned to, and a wine prefix with one persistent wine server, all of
# their own. Expects `work` (a folder of the run's own) and `cpus`; sets WINEPREFIX, the
# per-user folders and DISPLAY. stop_wine_under_load undoes it all.
loops=()
xvfb=
start_wine_under_load() {
  export WINEPREFIX=$work/prefix WINEDEBUG=-all
  export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
  local display=$((200 + RANDOM % 400))
  Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=:$display
  for _ in 1 2; do
    taskset -c "$cpus" sh -c 'while :; do :; done' &
    loops+=($!)
  done
  wineboot --init >/dev/null 2>&1
  wineserver -w
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1
}
stop_wine_under_load() {
  [ ${#loops[@]} -gt 0 ] && kill "${loops[@]}" 2>/dev/null
  wineserver -k 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
}
