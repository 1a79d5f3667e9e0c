"""The module on a Dask cluster: worker processes of a distributed.LocalCluster each extract a
shard (a top-level folder) of an archive, and the shards' rows put together in folder order are
the rows of one run over the whole archive."""

import os
import subprocess
import sys

import pytest

import tagsift

TEMPLATE = (
    b"BL:PATH C060000\r\nBL:NAME C008000\r\nBL:X N009002\r\nBL:Y N009002\r\n"
    b"REF C032000\r\nQTY N004000\r\n"
)


def shard_rows(folder, template):
    """What a worker does: the rows of one shard, and the process that made them."""
    return os.getpid(), list(tagsift.extract(folder, tagsift.Template(template), jobs=1))


@pytest.fixture(scope="module")
def distributed():
    try:
        import distributed
    except ImportError:
        reason = f"no distributed for {sys.executable} (Debian: apt-get install python3-distributed)"
        if os.environ.get("CI") == "true":
            pytest.fail(f"cannot run under CI: {reason}")
        pytest.skip(reason)
    return distributed


def test_shards_on_a_local_cluster_give_the_rows_of_one_run(distributed, tmp_path):
    archive = tmp_path / "archive"
    maker = os.environ.get("TAGSIFT_MAKE_SHARDED_ARCHIVE")
    if not maker:
        pytest.skip("TAGSIFT_MAKE_SHARDED_ARCHIVE is not set: run the tests through ctest")
    subprocess.run([maker, str(archive)], check=True)
    # Byte order, as one run sorts a folder's entries.
    shards = sorted(os.fsencode(entry.path) for entry in os.scandir(archive) if entry.is_dir())
    assert len(shards) > 4
    whole = list(tagsift.extract(shards, tagsift.Template(TEMPLATE)))
    assert len(whole) > 20

    # The worker processes import this file and the module from the PYTHONPATH they inherit.
    here = os.path.dirname(os.path.abspath(__file__))
    os.environ["PYTHONPATH"] = os.pathsep.join(
        [here, *filter(None, os.environ.get("PYTHONPATH", "").split(os.pathsep))]
    )
    with distributed.LocalCluster(
        n_workers=2,
        threads_per_worker=1,
        processes=True,
        dashboard_address=None,
        local_directory=str(tmp_path / "dask"),
    ) as cluster, distributed.Client(cluster) as client:
        workers = sorted(client.scheduler_info()["workers"])
        assert len(workers) == 2
        # The shards go to the workers in turn, so that each reads some of them.
        futures = [
            client.submit(shard_rows, shard, TEMPLATE, workers=[workers[index % 2]], pure=False)
            for index, shard in enumerate(shards)
        ]
        results = client.gather(futures, errors="raise")
    processes = {pid for pid, _ in results}
    assert len(processes) == 2 and os.getpid() not in processes
    assert [row for _, rows in results for row in rows] == whole
